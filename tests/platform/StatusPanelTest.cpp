#include "platform/shell/StatusPanel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using tunora::StatusPanel;

const QChar kEllipsis(0x2026);

// The tooltip as the operator reads it.
QString toolTipShown(const QWidget &widget)
{
    QTextDocument document;
    document.setHtml(widget.toolTip());
    return document.toPlainText();
}

// A panel as a status bar holds it: framed, in a window of the given inner width.
struct PanelInWindow
{
    explicit PanelInWindow(int width)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new StatusPanel;
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        layout->addWidget(panel);
        window.resize(width, 30);
        window.show();
        layout->activate();
    }

    // The room the panel has for text: inside the frame, half an "x" from each side.
    int room() const
    {
        return panel->contentsRect().width() -
               2 * (panel->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2);
    }

    QWidget window;
    StatusPanel *panel = nullptr;
};

struct TextCase
{
    const char *name;
    QString text;
    // What the panel shows when there is room for all of it.
    QString line;
};

TEST(StatusPanel, ShowsWhatFitsCutsTheRestAndKeepsTheWholeTextInTheToolTip)
{
    const QString longPath = QStringLiteral("/srv/station/logs/studio two/automation/deck one/"
                                            "a folder nobody made/20240605.log");
    const std::vector<TextCase> cases{
        {"short", QStringLiteral("Ready"), QStringLiteral("Ready")},
        {"long", QStringLiteral("The log could not be written to ") + longPath,
         QStringLiteral("The log could not be written to ") + longPath},
        {"line breaks in a file name", QStringLiteral("Could not read \"/m/a\nb\r.m3u\" (gone)"),
         QString::fromUtf8("Could not read \"/m/a\u240Ab\u240D.m3u\" (gone)")},
        {"markup in a file name",
         QStringLiteral("Could not read \"/m/<b>loud</b> & <img src=\"/x.png\">.m3u\""),
         QStringLiteral("Could not read \"/m/<b>loud</b> & <img src=\"/x.png\">.m3u\"")},
    };
    for (const TextCase &c : cases) {
        for (const int width : {120, 300, 2000}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            PanelInWindow shown(width);
            shown.panel->setText(c.text);
            EXPECT_EQ(shown.panel->text(), c.text);
            EXPECT_EQ(toolTipShown(*shown.panel), c.line);
            const QString cut = shown.panel->shownText();
            EXPECT_LE(shown.panel->fontMetrics().horizontalAdvance(cut), shown.room());
            if (shown.panel->fontMetrics().horizontalAdvance(c.line) <= shown.room()) {
                EXPECT_EQ(cut, c.line);
            } else {
                ASSERT_TRUE(cut.endsWith(kEllipsis)) << cut.toStdString();
                EXPECT_TRUE(c.line.startsWith(cut.chopped(1))) << cut.toStdString();
                EXPECT_GT(cut.size(), 1) << "nothing of the text is left";
            }
            // The text's length asks nothing of the window.
            EXPECT_EQ(shown.window.width(), width);
        }
    }
}

TEST(StatusPanel, RecutsWhenItsWidthOrFontChanges)
{
    const QString text =
        QStringLiteral("None of the 5 file(s) of the list could be opened; play stopped.");
    PanelInWindow shown(2000);
    shown.panel->setText(text);
    ASSERT_EQ(shown.panel->shownText(), text);

    const int whole = shown.panel->fontMetrics().horizontalAdvance(text);
    shown.window.resize(whole / 2, 30);
    const QString half = shown.panel->shownText();
    EXPECT_TRUE(half.endsWith(kEllipsis)) << half.toStdString();

    shown.window.resize(whole * 3 / 4, 30);
    const QString more = shown.panel->shownText();
    EXPECT_GT(more.size(), half.size()) << more.toStdString();
    EXPECT_TRUE(more.endsWith(kEllipsis)) << more.toStdString();

    // A larger font (the deck windows make theirs bold) takes more room for the same text.
    QFont larger = shown.window.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    shown.window.setFont(larger);
    EXPECT_LT(shown.panel->shownText().size(), more.size())
        << shown.panel->shownText().toStdString();
    EXPECT_LE(shown.panel->fontMetrics().horizontalAdvance(shown.panel->shownText()), shown.room());

    shown.window.resize(4000, 30);
    EXPECT_EQ(shown.panel->shownText(), text);
    // A taller font makes the panel taller: it keeps to one line of its font.
    EXPECT_GE(shown.panel->sizeHint().height(), shown.panel->fontMetrics().height());
}

} // namespace
