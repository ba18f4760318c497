#include "app/Forms.h"

#include <cassert>

namespace {
Forms *g_current = nullptr;
}

Forms::Forms()
{
    g_current = this;
}

Forms::~Forms()
{
    if (g_current == this)
        g_current = nullptr;
}

Forms *Forms::current()
{
    return g_current;
}

Forms &forms()
{
    assert(g_current);
    return *g_current;
}
