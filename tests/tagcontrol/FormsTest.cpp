/*
 * Checks the Tagsmith control's designer plugin in two ways: through QUiLoader, which builds forms
 * from .ui XML at run time, and through a Qt Designer form editor with no windows, which places
 * the control, edits its properties and saves the form. form() and its property helpers build the
 * XML both start from. savedProperties() reads back only the control's own properties from a saved
 * form, so tests can compare exactly what Designer chose to write. The Designer fixture shares one
 * editor core across the suite and gives each test a fresh form window.
 */
#include "Tagsmith.h"
#include "frmAbout.h"

#include <QApplication>
#include <QBuffer>
#include <QDesignerComponents>
#include <QDesignerFormEditorInterface>
#include <QDesignerFormWindowCursorInterface>
#include <QDesignerFormWindowInterface>
#include <QDesignerFormWindowManagerInterface>
#include <QDesignerIntegration>
#include <QDesignerPropertySheetExtension>
#include <QDesignerTaskMenuExtension>
#include <QDesignerWidgetFactoryInterface>
#include <QExtensionManager>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QUiLoader>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Comes from a compile definition naming the folder that holds the built plugin; every loader in
// this file searches only this folder.
const QString kPluginDir = QStringLiteral(TAGSMITH_PLUGIN_DIR);

// Gives a 300x200 form with one Tagsmith named Tagsmith1 at 10,10, sized 38x38. tagsmithProperties
// is spliced in as is, after the control's geometry, so it must consist of whole property elements
// such as stringProperty gives. form("") is the control with every property left at its default.
QByteArray form(const QByteArray &tagsmithProperties)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
  <widget class="Tagsmith" name="Tagsmith1">
   <property name="geometry"><rect><x>10</x><y>10</y><width>38</width><height>38</height></rect></property>
)" + tagsmithProperties +
           R"(  </widget>
 </widget>
 <resources/>
 <connections/>
</ui>
)";
}

// The value is put into the XML without escaping, so it must hold no markup characters; each line
// ends in a newline so several can be joined.
QByteArray stringProperty(const char *name, const char *value)
{
    return QByteArray("   <property name=\"") + name + "\"><string>" + value +
           "</string></property>\n";
}

// Writes true or false, the same text savedProperties later reports for a saved bool such as Trim.
QByteArray boolProperty(const char *name, bool value)
{
    return QByteArray("   <property name=\"") + name + "\"><bool>" + (value ? "true" : "false") +
           "</bool></property>\n";
}

// The control's own properties a saved form holds for the widget `Tagsmith1`.
std::map<QString, QString> savedProperties(const QString &xml)
{
    // Only these eight names are reported; geometry and any other property saved for the control
    // are skipped.
    static const QStringList own = {"Year",  "Song",    "Artist",   "Album",
                                    "Genre", "Comment", "Filename", "Trim"};
    std::map<QString, QString> found;
    QXmlStreamReader reader(xml);
    // depth counts open elements and controlDepth is the depth of Tagsmith1's widget element, or
    // -1 outside it, so only the control's direct property children are read.
    int depth = 0;
    int controlDepth = -1;
    QString property;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (reader.name() == u"widget" && reader.attributes().value("name") == u"Tagsmith1")
                controlDepth = depth;
            else if (controlDepth > 0 && depth == controlDepth + 1 && reader.name() == u"property")
                property = reader.attributes().value("name").toString();
            else if (!property.isEmpty() && own.contains(property)) {
                // readElementText consumes the value element's end tag, so the end branch never
                // sees it and depth is lowered here instead. Example: <property
                // name="Trim"><bool>false</bool></property> stores Trim as false.
                found[property] = reader.readElementText();
                --depth;
            }
        } else if (reader.isEndElement()) {
            // Leaving the control's widget element ends collection, so properties of other widgets
            // are never read.
            if (depth == controlDepth)
                controlDepth = -1;
            // Clearing the name at the property's own end stops a later element from being taken
            // as its value.
            if (depth == controlDepth + 1 && reader.name() == u"property")
                property.clear();
            --depth;
        }
    }
    // A parse error fails the test, but whatever was found before it is still returned.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return found;
}

// Clearing the plugin paths means Tagsmith can only come from kPluginDir. The loaded widget has no
// parent, so the returned pointer owns it; on failure it is null, the loader's message is
// recorded, and callers stop with ASSERT_TRUE.
std::unique_ptr<QWidget> loadForm(const QByteArray &xml)
{
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(kPluginDir);
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> widget(loader.load(&buffer));
    EXPECT_TRUE(widget) << loader.errorString().toStdString();
    return widget;
}

// Presses the About box's OK button once it is up; tells what it saw.
struct AboutCloser
{
    QString caption;
    bool shown = false;

    // Must be called before the About action is triggered: the box runs modally, trigger returns
    // only once it has closed, and the zero-delay timer fires inside that modal event loop. If the
    // active modal widget is not the About box, the callback does nothing and shown stays false.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto *about = qobject_cast<tagsmith::frmAbout *>(QApplication::activeModalWidget());
            if (!about)
                return;
            shown = true;
            caption = about->windowTitle();
            // Clicking OK ends the modal loop, which lets about->trigger() return.
            about->cmdOK->click();
        });
    }
};

TEST(UiLoader, FindsTheControlInThePlugin)
{
    // Checked first, so a wrong plugin path fails here rather than as a missing entry in the
    // widget list.
    ASSERT_TRUE(QFileInfo(kPluginDir).isDir());
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(kPluginDir);
    EXPECT_TRUE(loader.availableWidgets().contains("Tagsmith"));
}

// Values stored in the form are applied. Artist and Filename, and Trim and Song in the bare form,
// keep their defaults: Trim true and text empty. The size comes from the stored geometry.
TEST(UiLoader, LoadedFormKeepsStoredValuesAndDefaultsForTheRest)
{
    const auto widget =
        loadForm(form(stringProperty("Song", "Stored song") + boolProperty("Trim", false) +
                      stringProperty("Year", "1999")));
    ASSERT_TRUE(widget);
    auto *control = widget->findChild<Tagsmith *>("Tagsmith1");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->Song(), "Stored song");
    EXPECT_FALSE(control->Trim());
    EXPECT_EQ(control->Year(), "1999");
    EXPECT_EQ(control->Artist(), "");
    EXPECT_EQ(control->Filename(), "");
    EXPECT_EQ(control->size(), QSize(38, 38));

    const auto bare = loadForm(form(""));
    ASSERT_TRUE(bare);
    auto *placed = bare->findChild<Tagsmith *>("Tagsmith1");
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->Trim());
    EXPECT_EQ(placed->Song(), "");
}

// Qt Designer itself, without its windows: the plugin's control placed on a form, its
// properties set as the property editor sets them, the form saved and loaded again.
class DesignerTest : public ::testing::Test
{
protected:
    // Runs once per suite; every test shares the core built here. The library path added is the
    // parent of kPluginDir because Designer looks for its plugins in a folder under each library
    // path, and initializePlugins runs afterwards so that the control is registered.
    static void SetUpTestSuite()
    {
        QCoreApplication::addLibraryPath(QFileInfo(kPluginDir).path());
        core = QDesignerComponents::createFormEditor(nullptr);
        QDesignerComponents::initializePlugins(core);
        core->setWidgetBox(QDesignerComponents::createWidgetBox(core, nullptr));
        core->setPropertyEditor(QDesignerComponents::createPropertyEditor(core, nullptr));
        core->setIntegration(new QDesignerIntegration(core, core));
    }

    void SetUp() override
    {
        // Each test starts from a new form window loaded with the bare form, so the control
        // Designer created through the plugin begins with every default.
        formWindow = core->formWindowManager()->createFormWindow();
        ASSERT_TRUE(formWindow);
        formWindow->setContents(QString::fromUtf8(form("")));
        control = formWindow->mainContainer()
                      ? formWindow->mainContainer()->findChild<Tagsmith *>("Tagsmith1")
                      : nullptr;
        ASSERT_TRUE(control) << "Designer did not place the control from the plugin";
        // Lets Designer finish the work it queued while loading, before the test reads or changes
        // the form.
        QCoreApplication::processEvents();
    }

    // Deleting the form window also deletes the control placed on it.
    void TearDown() override { delete formWindow; }

    // Goes through the form window's cursor, the same path the property editor uses, so Designer
    // records the property as changed or reset. Queued updates run before the next save.
    void set(const char *name, const QVariant &value)
    {
        formWindow->cursor()->setWidgetProperty(control, QString::fromLatin1(name), value);
        QCoreApplication::processEvents();
    }

    std::map<QString, QString> saved() const { return savedProperties(formWindow->contents()); }

    // Created in SetUpTestSuite and used by every test.
    static inline QDesignerFormEditorInterface *core = nullptr;
    QDesignerFormWindowInterface *formWindow = nullptr;
    Tagsmith *control = nullptr;
};

using Saved = std::map<QString, QString>;

// Trace: setting Song saves it; setting Trim to false saves it as false; putting Song back to
// empty and Trim back to true drops both, leaving nothing. The second part checks that the saved
// form loads in QUiLoader with the same values and defaults for the rest.
TEST_F(DesignerTest, SavedFormKeepsExactlyTheValuesThatDifferFromTheirDefaults)
{
    EXPECT_EQ(saved(), Saved{});
    set("Song", "A song");
    EXPECT_EQ(saved(), (Saved{{"Song", "A song"}}));
    set("Trim", false);
    EXPECT_EQ(saved(), (Saved{{"Song", "A song"}, {"Trim", "false"}}));
    set("Song", "");
    EXPECT_EQ(saved(), (Saved{{"Trim", "false"}}));
    set("Trim", true);
    EXPECT_EQ(saved(), Saved{});

    set("Genre", "Rock");
    set("Filename", "/music/song.mp3");
    const QString contents = formWindow->contents();
    EXPECT_EQ(savedProperties(contents),
              (Saved{{"Genre", "Rock"}, {"Filename", "/music/song.mp3"}}));
    const auto reloaded = loadForm(contents.toUtf8());
    ASSERT_TRUE(reloaded);
    auto *loaded = reloaded->findChild<Tagsmith *>("Tagsmith1");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Genre(), "Rock");
    EXPECT_EQ(loaded->Filename(), "/music/song.mp3");
    EXPECT_TRUE(loaded->Trim());
    EXPECT_EQ(loaded->Song(), "");
    EXPECT_EQ(loaded->Year(), "");
}

// A form that spells out Song empty and Trim true still saves only Artist, so defaults are dropped
// even when they came from the file.
TEST_F(DesignerTest, DefaultsWrittenOutByHandAreLeftOutOnTheNextSave)
{
    formWindow->setContents(
        QString::fromUtf8(form(stringProperty("Song", "") + boolProperty("Trim", true) +
                               stringProperty("Artist", "Kept"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(saved(), (Saved{{"Artist", "Kept"}}));
}

// Year is only hidden from the editor: a loaded form still sets it, as
// LoadedFormKeepsStoredValuesAndDefaultsForTheRest shows.
TEST_F(DesignerTest, YearIsNotOfferedInThePropertyEditor)
{
    auto *sheet =
        qt_extension<QDesignerPropertySheetExtension *>(core->extensionManager(), control);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isVisible(sheet->indexOf("Year")));
    for (const char *name : {"Song", "Artist", "Album", "Genre", "Comment", "Filename", "Trim"})
        EXPECT_TRUE(sheet->isVisible(sheet->indexOf(name))) << name;
}

TEST_F(DesignerTest, AboutEntryShowsTheAboutBox)
{
    auto *menu = qt_extension<QDesignerTaskMenuExtension *>(core->extensionManager(), control);
    ASSERT_TRUE(menu);
    QAction *about = nullptr;
    // If several actions are labelled About, the last one found is used.
    for (QAction *action : menu->taskActions()) {
        if (action->text() == "About")
            about = action;
    }
    ASSERT_TRUE(about);
    AboutCloser closer;
    closer.arm();
    about->trigger();
    EXPECT_TRUE(closer.shown);
    EXPECT_EQ(closer.caption, "About Tagsmith");
}

} // namespace
