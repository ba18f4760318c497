#pragma once

#include <QPoint>
#include <QString>

// The X server's own pointer, moved and pressed through the XTest extension on a
// connection of its own: the events reach the program exactly as a person's mouse would,
// so they also drive the drag loop of the window system, which events made up inside Qt
// do not reach.
class XTestPointer
{
public:
    explicit XTestPointer(const QString &display);
    ~XTestPointer();
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // Why the pointer cannot be driven, when it is not open.
    QString error() const { return m_error; }

    // In global (screen) coordinates.
    void moveTo(QPoint global);
    // The left button.
    void press();
    void release();
    bool isPressed() const { return m_pressed; }

private:
    void *m_display = nullptr;
    QString m_error;
    bool m_pressed = false;
};
