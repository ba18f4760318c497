#include "WindowFrames.h"
#include "app/ProgramExit.h"
#include "platform/shell/MessageBox.h"
#include "support/DesktopSession.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace {

// A desktop whose dialogs order their buttons in the given way.
class ButtonOrderStyle : public QProxyStyle
{
public:
    ButtonOrderStyle(QStyle *base, int order) : QProxyStyle(base), m_order(order) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return m_order;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int m_order;
};

struct OrderCase
{
    const char *name;
    QDialogButtonBox::ButtonLayout order;
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

// What happened to the exit question while it was on the screen.
struct Seen
{
    bool shown = false;
    // The box's own width, without the frame: Qt's reading of the frame margins can be
    // caught half-way while the window manager reparents the box, the box's width cannot,
    // and the frame is never narrower than the box.
    int width = 0;
    int titleBarHeight = 0;
};

class ExitQuestion : public ::testing::TestWithParam<OrderCase>
{
protected:
    void SetUp() override
    {
        TUNORA_REQUIRE_DESKTOP();
        m_previousStyle = QApplication::style()->name();
        QApplication::setStyle(new ButtonOrderStyle(QStyleFactory::create(QStringLiteral("Fusion")),
                                                    GetParam().order));
        // The real box, not a test's answer.
        tunora::setMessageBoxHandler({});
        main.setWindowTitle(QStringLiteral("Tunora Broadcast Music"));
        main.resize(400, 300);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }

    void TearDown() override
    {
        tunora::setMessageBoxHandler(
            [](const tunora::MessageRequest &) { return QMessageBox::NoButton; });
        if (!m_previousStyle.isEmpty())
            QApplication::setStyle(QStyleFactory::create(m_previousStyle));
    }

    // Asks the exit question; once its box is on the screen, the key goes to where the
    // keyboard focus is, as a person's key would.
    bool askAndPress(Qt::Key key, Seen &seen)
    {
        QTimer watch;
        watch.setInterval(20);
        int waited = 0;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Measured only once the window manager has framed the box and it has its size.
            if (box && box->windowHandle() && box->windowHandle()->isExposed() &&
                box->isActiveWindow() && QApplication::focusWidget() &&
                box->windowHandle()->frameMargins().top() > 0 && box->width() > 1) {
                seen.shown = true;
                seen.width = box->width();
                seen.titleBarHeight = box->windowHandle()->frameMargins().top();
                watch.stop();
                QTest::keyClick(QApplication::focusWidget(), key);
            } else if ((waited += 20) > 5000 && box) {
                watch.stop();
                box->reject();
            }
        });
        watch.start();
        return ProgramExit::ask(&main);
    }

    QMainWindow main;

private:
    QString m_previousStyle;
};

TEST_P(ExitQuestion, ReturnAnswersYes)
{
    Seen seen;
    EXPECT_TRUE(askAndPress(Qt::Key_Return, seen));
    EXPECT_TRUE(seen.shown);
}

TEST_P(ExitQuestion, EscapeAnswersNo)
{
    Seen seen;
    EXPECT_FALSE(askAndPress(Qt::Key_Escape, seen));
    EXPECT_TRUE(seen.shown);
}

TEST_P(ExitQuestion, BoxIsWideEnoughForItsTitle)
{
    Seen seen;
    askAndPress(Qt::Key_Escape, seen);
    ASSERT_TRUE(seen.shown);
    ASSERT_GT(seen.titleBarHeight, 0) << "the window manager drew no title bar";
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The title in a bold face, beside at least an icon and a close button.
    const int needed = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Tunora Broadcast")) +
                       2 * seen.titleBarHeight;
    EXPECT_GE(seen.width, needed);
}

// Whether `part` appears somewhere in `whole`, pixel for pixel within a small tolerance,
// at the same height.
bool containsAt(const QImage &whole, const QImage &part)
{
    if (part.isNull() || whole.height() != part.height() || whole.width() < part.width())
        return false;
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    };
    for (int at = 0; at + part.width() <= whole.width(); ++at) {
        bool same = true;
        for (int y = 0; y < part.height() && same; ++y)
            for (int x = 0; x < part.width() && same; ++x)
                same = near(whole.pixel(at + x, y), part.pixel(x, y));
        if (same)
            return true;
    }
    return false;
}

// The title as the window manager draws it when it has all the room it wants: the part
// of a wide window's title bar that changes when the title is taken away.
QImage wholeTitleAsDrawn(const QString &title)
{
    QDialog wide;
    wide.setWindowTitle(title);
    wide.setFixedSize(800, 60);
    wide.show();
    wide.activateWindow();
    if (tunora::test::settledFrame(wide).isEmpty() ||
        !QTest::qWaitFor([&] { return wide.isActiveWindow(); }))
        return QImage();
    const QImage withTitle = tunora::test::titleBar(wide);
    wide.setWindowTitle(QStringLiteral(" "));
    QImage without;
    if (!QTest::qWaitFor([&] {
            without = tunora::test::titleBar(wide);
            return without.size() == withTitle.size() && without != withTitle;
        }))
        return QImage();
    int first = withTitle.width();
    int last = -1;
    for (int x = 0; x < withTitle.width(); ++x)
        for (int y = 0; y < withTitle.height(); ++y)
            if (withTitle.pixel(x, y) != without.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return last < first ? QImage() : withTitle.copy(first, 0, last - first + 1, withTitle.height());
}

// The title bar the window manager drew for the exit question, once the box has settled in
// its frame, and its title as drawn on a wide window: the first holds the second whole,
// not cut short with an ellipsis.
TEST_P(ExitQuestion, WindowManagerDrawsTheWholeTitle)
{
    const QImage title = wholeTitleAsDrawn(QStringLiteral("Tunora Broadcast"));
    ASSERT_FALSE(title.isNull()) << "the wide window's title could not be read";
    main.activateWindow();

    QImage bar;
    QRect frame;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        watch.stop();
        frame = tunora::test::settledFrame(*box);
        if (!frame.isEmpty() && QTest::qWaitFor([&] { return box->isActiveWindow(); }))
            bar = tunora::test::titleBar(*box);
        box->reject();
    });
    watch.start();
    EXPECT_FALSE(ProgramExit::ask(&main));
    ASSERT_FALSE(frame.isEmpty()) << "the box's frame did not settle";
    ASSERT_FALSE(bar.isNull());
    EXPECT_TRUE(containsAt(bar, title))
        << "title " << title.width() << " px wide, box frame " << frame.width() << " px wide";
}

INSTANTIATE_TEST_SUITE_P(ButtonOrders, ExitQuestion,
                         ::testing::Values(OrderCase{"Windows", QDialogButtonBox::WinLayout},
                                           OrderCase{"MacOS", QDialogButtonBox::MacLayout},
                                           OrderCase{"Kde", QDialogButtonBox::KdeLayout},
                                           OrderCase{"Gnome", QDialogButtonBox::GnomeLayout}),
                         [](const ::testing::TestParamInfo<OrderCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
