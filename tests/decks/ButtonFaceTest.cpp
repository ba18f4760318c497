#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"

#include <QPushButton>

#include <malloc.h>

#include <vector>

namespace {

size_t heapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

using ButtonFaceTest = DeckFixture;

// The coloured buttons are repainted whenever what lies under them changes, a day on air
// many thousand times: each repaint must not leave another picture of the face behind.
TEST_F(ButtonFaceTest, ColouredButtonsKeepTheirColourAndRepaintWithoutGrowing)
{
    frmPlayer &music = windows->player();
    frmPlayer2 &inserts = windows->player2();
    music.show();
    inserts.show();
    const std::vector<std::pair<QPushButton *, QColor>> buttons = {
        {inserts.cmdInsertNow, QColor(0xff, 0xff, 0x00)},
        {inserts.cmdBackToMusic, QColor(0x00, 0xff, 0x00)},
        {inserts.cmdPrepareInsert, QColor(0x00, 0xff, 0xff)},
        {inserts.cmdAbortInsert, QColor(0xff, 0x00, 0x00)},
        {music.cmdLive365id3, QColor(0x80, 0x80, 0xff)},
    };
    for (const auto &[button, colour] : buttons) {
        ASSERT_TRUE(button);
        EXPECT_EQ(button->palette().color(QPalette::Button), colour) << qPrintable(button->text());
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::black));
        button->repaint();
    }

    const size_t before = heapInUse();
    for (int i = 0; i < 200; ++i)
        for (const auto &entry : buttons)
            entry.first->repaint();
    const size_t after = heapInUse();
    // A face is some kilobytes: a thousand of them kept would be megabytes.
    EXPECT_LT(after, before + 512 * 1024) << "grew by " << (after - before) / 1024 << " kB";
}

} // namespace
