/*
 * Checks that the visible captions on the two deck windows fit inside their controls, and that the
 * options toggle button resizes to fit its caption. cutCaptions walks a window's child widgets and
 * measures each label, check box and push button against the area its style gives for content. It
 * returns the captions that overflow. Both tests skip unless haveLayoutFont accepts the
 * application font. Each test shows a window and flushes posted events before it measures.
 */
#include "decks/WrappingPushButton.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/ApplicationFont.h"
#include "support/DeckFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

// The layout is drawn for Arial metrics; with any other family the measures mean nothing.
bool haveLayoutFont()
{
    const QString family = tunora::applicationFont().family();
    return family == u"Liberation Sans" || family == u"Arimo" || family == u"Arial";
}

// Fills a style option from the button's state and its own text, then asks the button's style for
// the rectangle of the given sub-element, which is the area the caption is drawn in.
QRect contentsOf(QAbstractButton *button, QStyle::SubElement element)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(element, &option, button);
}

// Names every caption on the window that its control cuts off.
QStringList cutCaptions(QWidget *window)
{
    QStringList cut;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // Controls hidden relative to the window draw nothing, so they are skipped.
        if (!control->isVisibleTo(window))
            continue;
        const QFontMetrics metrics = control->fontMetrics();
        if (auto *label = qobject_cast<QLabel *>(control)) {
            const QString text = label->text();
            if (text.isEmpty())
                continue;
            // The label's alignment and word-wrap setting go into the measuring flags, so a
            // wrapping label is judged by the height its wrapped lines need inside the contents
            // rect.
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect area = label->contentsRect();
            if (!area.contains(metrics.boundingRect(area, flags, text)))
                cut << text;
        } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
            const QRect area = contentsOf(box, QStyle::SE_CheckBoxContents);
            // Check box captions are measured on one line: only the text's horizontal advance
            // against the content width counts.
            if (!box->text().isEmpty() && metrics.horizontalAdvance(box->text()) > area.width())
                cut << box->text();
        } else if (auto *button = qobject_cast<QPushButton *>(control)) {
            // Ampersands mark mnemonics and are not drawn, so they are removed before measuring.
            const QString text = QString(button->text()).remove(QLatin1Char('&'));
            if (text.isEmpty())
                continue;
            const QRect area = contentsOf(button, QStyle::SE_PushButtonContents);
            // A WrappingPushButton may break its caption over lines, so it fits when the wrapped,
            // centred text stays inside the content area; any other push button must fit its text
            // on one line.
            const bool fits = dynamic_cast<WrappingPushButton *>(button)
                                  ? area.contains(metrics.boundingRect(
                                        area, Qt::AlignCenter | Qt::TextWordWrap, text))
                                  : metrics.horizontalAdvance(text) <= area.width();
            if (!fits)
                cut << text;
        }
    }
    return cut;
}

class DeckCaptionsTest : public DeckFixture
{
};

TEST_F(DeckCaptionsTest, NoCaptionIsCutOff)
{
    if (!haveLayoutFont())
        GTEST_SKIP() << "no font with Arial metrics installed";
    for (DeckWindow *window :
         std::initializer_list<DeckWindow *>{&windows->player(), &windows->player2()}) {
        window->show();
        // Delivers pending posted events so layout and resize requests are handled before the
        // captions are measured.
        QCoreApplication::sendPostedEvents();
        const QStringList cut = cutCaptions(window);
        EXPECT_TRUE(cut.isEmpty()) << window->windowTitle().toStdString() << ": "
                                   << cut.join(QStringLiteral(" | ")).toStdString();
        window->hide();
    }
}

TEST_F(DeckCaptionsTest, OptionsToggleFitsItsCaptionAndShrinksBack)
{
    if (!haveLayoutFont())
        GTEST_SKIP() << "no font with Arial metrics installed";
    frmPlayer &player = windows->player();
    player.show();
    QCoreApplication::sendPostedEvents();
    // 375 / 15 gives 25, the width the toggle button must take for its short captions.
    const int designWidth = 375 / 15;
    ASSERT_EQ(player.cmdShowOptions->text(), QStringLiteral("Hide Options"));
    EXPECT_GT(player.cmdShowOptions->width(), designWidth);
    EXPECT_TRUE(cutCaptions(&player).isEmpty());

    // Each click changes the caption; the test expects ">>" and then "<<", each shrinking the
    // button back to exactly 25.
    player.cmdShowOptions_Click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(player.cmdShowOptions->text(), QStringLiteral(">>"));
    EXPECT_EQ(player.cmdShowOptions->width(), designWidth);

    // The width is measured again for a caption seen before and for a new font.
    player.cmdShowOptions_Click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(player.cmdShowOptions->text(), QStringLiteral("<<"));
    EXPECT_EQ(player.cmdShowOptions->width(), designWidth);
    player.cmdShowOptions->setText(QStringLiteral("Hide Options"));
    QCoreApplication::sendPostedEvents();
    const int wide = player.cmdShowOptions->width();
    EXPECT_GT(wide, designWidth);
    // Doubling the point size must widen the button beyond the width just measured for the same
    // caption.
    QFont larger = player.cmdShowOptions->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    player.cmdShowOptions->setFont(larger);
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(player.cmdShowOptions->width(), wide);
    player.hide();
}

} // namespace
