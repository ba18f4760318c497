/*
 * Marks the library's shared symbols: a build with TAGSMITH_LIBRARY defined exports them, every
 * other build imports them.
 */
#pragma once

#include <QtGlobal>

#if defined(TAGSMITH_LIBRARY)
#define TAGSMITH_EXPORT Q_DECL_EXPORT
#else
#define TAGSMITH_EXPORT Q_DECL_IMPORT
#endif
