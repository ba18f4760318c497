#pragma once

#include <QObject>

// Owns the single instance of every window. A window is created on first access and runs
// its load step once; windows reach one another through forms(). Tests create a fresh
// Forms for every test.
class Forms : public QObject
{
    Q_OBJECT
public:
    Forms();
    ~Forms() override;
    Forms(const Forms &) = delete;
    Forms &operator=(const Forms &) = delete;

    static Forms *current();
};

Forms &forms();
