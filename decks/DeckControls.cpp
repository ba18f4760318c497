/*
 * Builds a deck window's controls from a DeckDesign whose positions are in twips, then connects
 * them to the window's handler methods. The constructor's order matters: createControls creates
 * every widget, the two timers and the menu actions, and connectHandlers only connects pointers
 * that already exist. Most controls sit on the black panel Picture1 below the track list, and
 * their geometry is converted from twips by place(). CaptionFit keeps one button wide enough for
 * its caption. setUpColumns fills a list's header from a fixed table of ten columns.
 */
#include "decks/DeckWindow.h"

#include "decks/DeckLayout.h"
#include "decks/PlaylistView.h"
#include "platform/shell/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using tunora::kListLeft;
using tunora::kPanelExpandedHeight;
using tunora::twipsRect;
using tunora::twipsToPixels;

namespace {

// Width of the window's client area in twips; each design gives its own inner height.
constexpr int InnerWidth = 6495;
// Twips taken by the status bar and, on the next line, the menu bar; createControls subtracts both
// from the inner height to find the list's height.
constexpr int StatusBarHeight = 225;
constexpr int MenuBarHeight = 300;

// Reparents the control and converts the twip rectangle to pixels; it returns the same pointer
// with its concrete type, so callers can keep using the specific widget's API.
template <typename T>
T *place(T *control, QWidget *parent, int left, int top, int width, int height)
{
    control->setParent(parent);
    control->setGeometry(twipsRect(left, top, width, height));
    return control;
}

// Captions start at the top left and break between words where the box is too narrow,
// as the design draws them ("Seconds of each Song" takes two lines).
QLabel *label(QWidget *parent, const QString &caption, int left, int top, int width, int height)
{
    auto *l = place(new QLabel(caption), parent, left, top, width, height);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

// Step 1 makes each arrow-key press move the value by exactly one.
QSlider *slider(Qt::Orientation orientation, int min, int max, int value)
{
    auto *s = new QSlider(orientation);
    s->setRange(min, max);
    s->setValue(value);
    s->setSingleStep(1);
    return s;
}

// Percentage bar with a range of 0 to 100, empty at the start, and no text drawn over it.
QProgressBar *bar()
{
    auto *b = new QProgressBar;
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

// The standard colours, each set explicitly so that none is taken over from the panel.
QPalette ownStandardPalette(const QWidget *widget)
{
    // Copies every brush of the application palette into a fresh palette. The roles are set
    // explicitly so that none is resolved from the parent's palette. NoRole is skipped because it
    // is not a real colour role.
    const QPalette standard = QApplication::palette(widget);
    QPalette own;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            if (r != QPalette::NoRole)
                own.setBrush(g, r, standard.brush(g, r));
        }
    return own;
}

QSpinBox *spinner(int min, int max, int value)
{
    auto *s = new QSpinBox;
    s->setRange(min, max);
    s->setValue(value);
    s->setSingleStep(1);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Only the arrows show at the design width; the label beside it shows the value. The
    // panel's white-on-black colours would hide the arrows, so it keeps the standard ones.
    s->setPalette(ownStandardPalette(s));
    return s;
}

// Widens a button whose caption outgrows its design width and gives it that width back for
// a short caption. A caption change posts a layout request to the button's parent.
class CaptionFit : public QObject
{
public:
    // designWidth is read here, so the button must already have its geometry and a parent; place()
    // gives both before the CaptionFit is made. The filter is owned by the button through QObject
    // parenting.
    explicit CaptionFit(QPushButton *button)
        : QObject(button), button(button), designWidth(button->width())
    {
        button->parentWidget()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Every label that changes its text asks the panel for a layout, ten times a second
        // while playing: measure only a caption or a font that changed.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
            // The '&' mnemonic markers are not drawn, so they are removed before measuring.
            const QString caption = QString(button->text()).remove(QLatin1Char('&'));
            if (caption != measuredCaption || button->font() != measuredFont) {
                measuredCaption = caption;
                measuredFont = button->font();
                // Eight pixels are added to the text's advance as room for the button's frame.
                neededWidth = button->fontMetrics().horizontalAdvance(caption) + 8;
            }
            // The width is never less than the design width. For example, with a design width of
            // 25 px and a caption that needs 40 px the button becomes 40 px, and a later caption
            // that needs 20 px brings it back to 25 px.
            button->resize(std::max(designWidth, neededWidth), button->height());
        }
        // Returns false so the parent still handles its own layout and show events.
        return false;
    }

private:
    QPushButton *button;
    int designWidth;
    QString measuredCaption;
    QFont measuredFont;
    int neededWidth = 0;
};

} // namespace

// The steps must run in this order. Widgets are created before any handler is connected or the
// layout hooks are added.
DeckWindow::DeckWindow(const DeckDesign &design, QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(design.caption);
    createControls(design);
    connectHandlers();
    createPlaylistControls();
    createToolEntries();
    setUpTransitionPictures();
    connectLayoutHandlers();
    createTotalLengthControls(design);
}

DeckWindow::~DeckWindow() = default;

void DeckWindow::createControls(const DeckDesign &design)
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    resize(twipsToPixels(InnerWidth), twipsToPixels(design.innerHeight));

    mnuList = menuBar()->addMenu(tr("&List"));
    mnuCueSelectedItem = mnuList->addAction(QStringLiteral("CUE Selected Item"));
    mnuPlaySelectedItem = mnuList->addAction(QStringLiteral("Play Selected Item"));

    StatusBar1 = new QStatusBar(this);
    setStatusBar(StatusBar1);
    createStatusPanels();

    // The list fills what is left of the inner height. For example, an innerHeight of 6000 with a
    // listTop of 500 leaves 6000 - 300 - 225 - kPanelExpandedHeight - 500 twips.
    const int listHeight = design.innerHeight - MenuBarHeight - StatusBarHeight -
                           kPanelExpandedHeight - design.listTop;
    lstClipList =
        place(new PlaylistView(*this), central, kListLeft, design.listTop, 6285, listHeight);
    lstClipList->setRootIsDecorated(false);
    lstClipList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstClipList->setColumnCount(ColumnCount);

    // The panel starts exactly where the list ends and has the panel's expanded height. Its black
    // Window and white WindowText colours pass down to the child controls unless a child sets its
    // own palette.
    Picture1 = place(new QWidget, central, kListLeft, design.listTop + listHeight, 6285,
                     kPanelExpandedHeight);
    Picture1->setAutoFillBackground(true);
    QPalette panelPalette = Picture1->palette();
    panelPalette.setColor(QPalette::Window, Qt::black);
    panelPalette.setColor(QPalette::WindowText, Qt::white);
    Picture1->setPalette(panelPalette);

    // Placed relative to the bottom of the client area and hidden until it is needed.
    ProgressBar1 = place(bar(), central, 105, design.innerHeight - 830, 1200, 210);
    ProgressBar1->hide();

    QWidget *p = Picture1;
    btnBack = place(new QPushButton(QStringLiteral("&Back")), p, 120, 120, 1050, 450);
    btnStop = place(new QPushButton(QStringLiteral("&Stop")), p, 1200, 120, 1170, 450);
    btnPlay = place(new QPushButton(QStringLiteral("&Play")), p, 2400, 120, 1410, 450);
    btnPause = place(new QPushButton(QStringLiteral("Pa&use")), p, 3840, 120, 1170, 450);
    btnNext = place(new QPushButton(QStringLiteral("&Next")), p, 5040, 120, 1050, 450);

    lblCurrentPosition = label(p, QStringLiteral("Current Position"), 360, 600, 1800, 225);
    chkRndPlay = place(new QCheckBox(QStringLiteral("Shuffle Mode")), p, 2400, 600, 1530, 195);
    lblMasterVolumeTit = label(p, QStringLiteral("Master Volume"), 3960, 600, 1365, 225);
    lblMasterVolume = label(p, QStringLiteral("100%"), 5640, 600, 465, 225);

    hscPosition = place(slider(Qt::Horizontal, 0, 1000, 0), p, 120, 840, 3300, 255);
    // A seek waits for the media pipeline: one seek when the thumb is released, while the
    // times follow the drag.
    hscPosition->setTracking(false);
    hscVolume = place(slider(Qt::Horizontal, 0, FaderMax, 0), p, 3675, 840, 2310, 255);
    prgPosition = place(bar(), p, 315, 1125, 2805, 195);
    prgMasterVolume = place(bar(), p, 3870, 1125, 1875, 195);

    lblTotalTit = label(p, QStringLiteral("Total"), 240, 1335, 885, 195);
    lblPositionTit = label(p, QStringLiteral("Position"), 1320, 1335, 885, 195);
    lblTimeLeftTit = label(p, QStringLiteral("Time Left"), 2415, 1335, 885, 195);
    lblTotal = label(p, QStringLiteral("00:00"), 240, 1530, 885, 360);
    lblPosition = label(p, QStringLiteral("00:00"), 1320, 1530, 885, 360);
    lblTimeLeft = label(p, QStringLiteral("00:00"), 2415, 1530, 885, 360);
    lblCh1 = label(p, QStringLiteral("CH1"), 3480, 1350, 420, 225);
    lblCh2 = label(p, QStringLiteral("CH2"), 3480, 1530, 420, 225);
    // Builds one row per channel, CH1 at top 1350 and CH2 at 1530. Each channel's fader is created
    // hidden at 0,0 with a range of 0 to FaderMax. Its value is still set and read, and
    // valueChanged still reaches vscVolume_Change.
    for (int i = 0; i < 2; ++i) {
        const int top = i == 0 ? 1350 : 1530;
        prgVolume[i] = place(bar(), p, 3870, top, 1875, 195);
        lblVolume[i] = label(p, QStringLiteral("100%"), 5760, top, 465, 225);
        vscVolume[i] = place(slider(Qt::Vertical, 0, FaderMax, 1), p, 0, 0, 255, 1200);
        vscVolume[i]->hide();
    }

    lblStatusTit =
        label(p, QStringLiteral("Status:"), design.statusTitRect.x(), design.statusTitRect.y(),
              design.statusTitRect.width(), design.statusTitRect.height());
    lblStatus = label(p, QString(), design.statusRect.x(), design.statusRect.y(),
                      design.statusRect.width(), design.statusRect.height());

    lblCutFirstTit = label(p, QStringLiteral("Cut the First"), 105, 2400, 810, 465);
    lblCutFirst = label(p, QStringLiteral("0"), 840, 2400, 570, 465);
    spinCutFirst = place(spinner(0, 100, 100), p, 1320, 2400, 240, 465);
    lblAndLast = label(p, QStringLiteral("And Last"), 1560, 2400, 615, 465);
    lblCutLast = label(p, QStringLiteral("0"), 2160, 2400, 570, 465);
    spinCutLast = place(spinner(0, 100, 0), p, 2760, 2400, 240, 465);
    lblSecondsOfEach = label(p, QStringLiteral("Seconds of each Song"), 3000, 2400, 1050, 465);
    lblTitleTransitionTime = label(p, QStringLiteral("Transition Time sec."), 4200, 2400, 855, 465);
    lblTransitionTime = label(p, QStringLiteral("1"), 5040, 2400, 570, 465);
    // The transition spinner's minimum and starting value come from the design, so each deck
    // window can start differently.
    spinTransitionTime = place(spinner(design.spinTransitionMin, 100, design.spinTransitionStart),
                               p, 5640, 2400, 240, 465);

    lblTransitionType =
        label(p, QStringLiteral("Select Transition Type. Current song in Red next song in Blue "),
              105, design.transitionTypeTop, 5910, 225);
    // Five unlabeled radio buttons, 1200 twips apart, share the panel as their parent, so they are
    // mutually exclusive.
    for (int i = 0; i < 5; ++i)
        optTransition[i] =
            place(new QRadioButton, p, 120 + 1200 * i, design.optTransitionTop, 1125, 390);
    // Checked before connectHandlers runs, so optTransition_Click is not called during
    // construction.
    optTransition[1]->setChecked(true);

    cmdShowOptions =
        place(new QPushButton(QStringLiteral(">>")), p, 120, design.showOptionsTop, 375, 195);
    new CaptionFit(cmdShowOptions);

    // The output device, pitch and balance controls exist and get their handlers, but they stay
    // hidden at 0,0.
    cmbOutputDevices = place(new QComboBox, p, 0, 0, 1500, 300);
    hscPitch = place(slider(Qt::Horizontal, 20, 220, 100), p, 0, 0, 1500, 255);
    hscPitch->setTracking(false); // the rate changes on release; the label follows the drag
    lblPitchTit = label(p, QStringLiteral("Pitch"), 0, 0, 600, 225);
    lblPitch = label(p, QStringLiteral("1"), 0, 0, 600, 225);
    hscBalance = place(slider(Qt::Horizontal, -10, 10, 0), p, 0, 0, 1500, 255);
    Label1 = label(p, QStringLiteral("Balance"), 0, 0, 600, 225);
    lblBalance = label(p, QStringLiteral("0"), 0, 0, 600, 225);
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             cmbOutputDevices, hscPitch, lblPitchTit, lblPitch, hscBalance, Label1, lblBalance})
        hidden->hide();

    // Both timers tick every 100 ms once started. They are not started here.
    tmrPosition = new QTimer(this);
    tmrPosition->setInterval(100);
    tmrTransition = new QTimer(this);
    tmrTransition->setInterval(100);
}

void DeckWindow::connectHandlers()
{
    // Each connection uses this as its context, so it ends when the window is destroyed.
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlay_Click(); });
    connect(btnPause, &QPushButton::clicked, this, [this] { btnPause_Click(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStop_Click(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNext_Click(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBack_Click(); });
    connect(mnuCueSelectedItem, &QAction::triggered, this, [this] { mnuCueSelectedItem_Click(); });
    connect(mnuPlaySelectedItem, &QAction::triggered, this,
            [this] { mnuPlaySelectedItem_Click(); });
    connect(tmrPosition, &QTimer::timeout, this, [this] { tmrPosition_Timer(); });
    connect(tmrTransition, &QTimer::timeout, this, [this] { tmrTransition_Timer(); });

    connect(hscVolume, &QSlider::valueChanged, this, [this] { hscVolume_Change(); });
    connect(hscVolume, &QSlider::sliderMoved, this, [this] { hscVolume_Scroll(); });
    // Captures i so each fader reports its own channel index.
    for (int i = 0; i < 2; ++i)
        connect(vscVolume[i], &QSlider::valueChanged, this, [this, i] { vscVolume_Change(i); });
    connect(hscPosition, &QSlider::valueChanged, this, [this] { hscPosition_Change(); });
    connect(hscPosition, &QSlider::sliderMoved, this, [this] { hscPosition_Scroll(); });
    connect(hscPitch, &QSlider::valueChanged, this, [this] { hscPitch_Change(); });
    connect(hscPitch, &QSlider::sliderMoved, this, [this] { hscPitch_Scroll(); });
    connect(hscBalance, &QSlider::valueChanged, this, [this] { hscBalance_Change(); });
    connect(hscBalance, &QSlider::sliderMoved, this, [this] { hscBalance_Scroll(); });
    // Exclusive buttons emit toggled for both the button turning off and the one turning on.
    // Filtering on checked gives one optTransition_Click per change.
    for (int i = 0; i < 5; ++i)
        connect(optTransition[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                optTransition_Click(i);
        });
    connect(spinTransitionTime, &QSpinBox::valueChanged, this,
            [this] { spinTransitionTime_Change(); });
    connect(spinCutFirst, &QSpinBox::valueChanged, this, [this] { spinCutFirst_Change(); });
    connect(spinCutLast, &QSpinBox::valueChanged, this, [this] { spinCutLast_Change(); });
}

// Applies the column design to the window's own track list.
void DeckWindow::setUpColumns()
{
    setUpColumns(lstClipList);
}

void DeckWindow::setUpColumns(QTreeWidget *list)
{
    struct ColumnDesign
    {
        const char *caption;
        int width; // twips; 0 keeps the list's default width
        const char *tag;
    };
    // Each tag is stored in the header's UserRole. A width of 0 keeps the header's default section
    // size instead of a twip width.
    static constexpr ColumnDesign columns[ColumnCount] = {
        {"Title", 2500, "11000"},   {"Length", 700, "11001"}, {"Artist", 1200, "11002"},
        {"Cd", 1900, "11003"},      {"Year", 300, "11004"},   {"Genre", 1600, "11005"},
        {"Comment", 1900, "11006"}, {"Location", 0, "11007"}, {"Azar", 0, "11008"},
        {"TotLength", 0, "11009"},
    };
    list->setColumnCount(ColumnCount);
    QTreeWidgetItem *header = list->headerItem();
    for (int i = 0; i < ColumnCount; ++i) {
        header->setText(i, QString::fromLatin1(columns[i].caption));
        list->setColumnWidth(i, columns[i].width > 0 ? twipsToPixels(columns[i].width)
                                                     : list->header()->defaultSectionSize());
        header->setData(i, Qt::UserRole, QString::fromLatin1(columns[i].tag));
    }
}
