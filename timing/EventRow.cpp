/*
 * Builds an event row by moving its four texts into the base's columns.
 */
#include "timing/EventRow.h"

EventRow::EventRow(QString time, QString path, QString target, QString key)
    : TextColumnsRow({std::move(time), std::move(path), std::move(target), std::move(key)})
{
}
