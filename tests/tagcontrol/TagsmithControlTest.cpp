/*
 * Checks the Tagsmith control as a host sees it: its defaults, the order, types and designer
 * visibility of its own properties, its class information, change notices on writes, calls made by
 * name, its fixed size, and how its settings pass through a property bag. FormStore records every
 * read and write the control makes, with the default passed in, and keeps only values that differ
 * from those defaults. This lets the tests check both the order of the calls and what a saved form
 * would hold. Read and Save run against a temporary file made of audio bytes followed by a raw
 * tag.
 */
#include "TagBytes.h"
#include "Tagsmith.h"

#include "support/FileBytes.h"
#include "ui_TagsmithForm.h"

#include <QHBoxLayout>
#include <QMetaClassInfo>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The order the meta-object must declare the properties in. The first seven are strings that start
// empty, and the last, Trim, is a bool that starts true; the default and FormStore tests index
// into this list on that basis.
const QStringList kPropertyOrder = {"Year",  "Song",    "Artist",   "Album",
                                    "Genre", "Comment", "Filename", "Trim"};

// Lists only the properties the class declares itself. Starting at propertyOffset skips those
// inherited from QObject and QWidget.
QStringList ownProperties(const QMetaObject &meta)
{
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    return names;
}

// Gives a value unlike the property's default: false for the bool Trim, which starts true, and "x"
// for the string properties, which start empty.
QVariant otherValue(const QMetaProperty &property)
{
    return property.typeId() == QMetaType::Bool ? QVariant(false) : QVariant(QStringLiteral("x"));
}

TEST(TagsmithControl, NewInstanceHasTheDefaults)
{
    Tagsmith control;
    EXPECT_TRUE(control.Trim());
    // Every property except Trim, the last entry, must start as an empty string.
    for (const QString &name : kPropertyOrder.mid(0, 7))
        EXPECT_EQ(control.property(name.toLatin1()).toString(), QString()) << name.toStdString();
    EXPECT_TRUE(control.errorString().isEmpty());
}

TEST(TagsmithControl, PropertiesComeInInterfaceOrderAndYearIsHiddenFromDesigners)
{
    const QMetaObject &meta = Tagsmith::staticMetaObject;
    EXPECT_EQ(ownProperties(meta), kPropertyOrder);
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        EXPECT_TRUE(property.isWritable()) << property.name();
        // Year is the only property marked not designable; every other one must show in a
        // designer.
        EXPECT_EQ(property.isDesignable(), QByteArray(property.name()) != "Year")
            << property.name();
        EXPECT_EQ(property.typeId(),
                  QByteArray(property.name()) == "Trim" ? QMetaType::Bool : QMetaType::QString);
    }
    // indexOfMethod finds only signals, slots and invokable methods, so this proves hosts can call
    // these three by name.
    for (const char *member : {"Read()", "Save()", "ShowAbout()"})
        EXPECT_GE(meta.indexOfMethod(member), 0) << member;
}

TEST(TagsmithControl, ClassInformationCarriesTheControlsIdentifiers)
{
    const QMetaObject &meta = Tagsmith::staticMetaObject;
    std::map<QByteArray, QByteArray> info;
    // Keyed by name, so a key the class does not declare reads as an empty QByteArray and fails
    // its comparison.
    for (int i = meta.classInfoOffset(); i < meta.classInfoCount(); ++i)
        info[meta.classInfo(i).name()] = meta.classInfo(i).value();
    EXPECT_EQ(info["ClassID"], "{BB69324E-26A1-11D3-A383-C39EE97B1813}");
    EXPECT_EQ(info["InterfaceID"], "{BB69324D-26A1-11D3-A383-C39EE97B1813}");
    EXPECT_EQ(info["EventsID"], "{BB69324F-26A1-11D3-A383-C39EE97B1813}");
    EXPECT_EQ(info["TypeLibraryID"], "{BB693252-26A1-11D3-A383-C39EE97B1813}");
    EXPECT_EQ(info["TypeLibrary"], "vbpTagsmith");
    EXPECT_EQ(info["Version"], "1.0");
}

// Hosts rely on a notice for every write, also one that leaves the value as it was.
TEST(TagsmithControl, EveryWriteSendsAChangeNoticeByName)
{
    Tagsmith control;
    const QMetaObject &meta = Tagsmith::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // Each property is written three times: first its current value, which leaves it
        // unchanged, then a different value, then that same value again. Every write must send
        // exactly one notice carrying the property's name.
        for (const QVariant &value :
             {property.read(&control), otherValue(property), otherValue(property)}) {
            // The spy is made fresh for each write, so each count covers one write alone.
            QSignalSpy notices(&control, &Tagsmith::propertyChanged);
            ASSERT_TRUE(property.write(&control, value));
            ASSERT_EQ(notices.count(), 1) << property.name();
            EXPECT_EQ(notices.at(0).at(0).toString(), QLatin1String(property.name()));
            EXPECT_EQ(property.read(&control), value);
        }
    }
}

TEST(TagsmithControl, ReadAndSaveSendNoChangeNotices)
{
    QTemporaryDir dir;
    tagsmith::test::RawTag tag;
    tag.title = "Title";
    const QString path = dir.filePath("song.mp3");
    // The file holds 300 bytes of audio followed by a tag with only the title set. Read must find
    // the tag after the audio and fill Song from it.
    ASSERT_TRUE(tunora::test::writeBytes(path, tagsmith::test::audioBytes(300) + tag.bytes()));
    Tagsmith control;
    control.setFilename(path);
    // The spy starts after setFilename, so it counts only what Read and Save send.
    QSignalSpy notices(&control, &Tagsmith::propertyChanged);
    ASSERT_EQ(control.Read(), tagsmith::NoError);
    EXPECT_EQ(control.Song(), "Title");
    ASSERT_EQ(control.Save(), tagsmith::NoError);
    EXPECT_EQ(notices.count(), 0);
}

TEST(TagsmithControl, MembersCanBeCalledByName)
{
    QTemporaryDir dir;
    tagsmith::test::RawTag tag;
    tag.artist = "By name";
    const QString path = dir.filePath("song.mp3");
    ASSERT_TRUE(tunora::test::writeBytes(path, tagsmith::test::audioBytes(300) + tag.bytes()));
    Tagsmith control;
    ASSERT_TRUE(control.setProperty("Filename", path));
    // Starting from an error other than NoError shows that the call made by name really stored
    // Read's return value.
    tagsmith::Error error = tagsmith::WriteError;
    ASSERT_TRUE(QMetaObject::invokeMethod(&control, "Read", Q_RETURN_ARG(tagsmith::Error, error)));
    EXPECT_EQ(error, tagsmith::NoError);
    EXPECT_EQ(control.property("Artist").toString(), "By name");
}

TEST(TagsmithControl, KeepsItsFixedSize)
{
    QWidget form;
    auto *layout = new QHBoxLayout(&form);
    auto *control = new Tagsmith;
    layout->addWidget(control);
    // Adding the control to a layout must not change its 38 by 38 size, and neither may resize,
    // setGeometry or the form's own layout pass below.
    EXPECT_EQ(control->size(), QSize(38, 38));
    control->resize(200, 90);
    EXPECT_EQ(control->size(), QSize(38, 38));
    control->setGeometry(5, 5, 10, 400);
    EXPECT_EQ(control->size(), QSize(38, 38));
    form.resize(600, 400);
    form.show();
    layout->activate();
    EXPECT_EQ(control->size(), QSize(38, 38));
    // The size hint must equal the fixed size, since 570 / 15 is 38 in integer division.
    EXPECT_EQ(control->sizeHint(), QSize(570 / 15, 570 / 15));
}

// A store like a form file's: it records what the control hands it and keeps only the items
// that differ from their defaults.
class FormStore : public tagsmith::PropertyBag
{
public:
    // Logs the name and default, then returns the stored item, or the default when no item is kept
    // for that name.
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue) override
    {
        reads.push_back({name, defaultValue});
        const auto found = items.find(name);
        return found == items.end() ? defaultValue : found->second;
    }

    // Logs the name and default. A value equal to its default erases the item, so items only ever
    // holds differences.
    void WriteProperty(const QString &name, const QVariant &value,
                       const QVariant &defaultValue) override
    {
        writes.push_back({name, defaultValue});
        if (value == defaultValue)
            items.erase(name);
        else
            items[name] = value;
    }

    // Saved values by property name, and below them every read and write in call order, each with
    // the default the control passed.
    std::map<QString, QVariant> items;
    std::vector<std::pair<QString, QVariant>> reads;
    std::vector<std::pair<QString, QVariant>> writes;
};

TEST(TagsmithControl, FormStoreKeepsExactlyTheValuesThatDifferFromTheirDefaults)
{
    Tagsmith placed;
    FormStore store;
    // A fresh control must write all eight properties in kPropertyOrder, each with its own
    // default, so the store keeps nothing.
    placed.UserControl_WriteProperties(store);
    EXPECT_TRUE(store.items.empty());
    ASSERT_EQ(store.writes.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(store.writes[i].first, kPropertyOrder[qsizetype(i)]);
        EXPECT_EQ(store.writes[i].second, i == 7 ? QVariant(true) : QVariant(QString()));
    }

    placed.setSong("Song");
    placed.setTrim(false);
    placed.setYear("1999");
    placed.setGenre("Rock");
    // Genre is set and then cleared back to its default, so it must not be kept; only Song, Trim
    // and Year remain.
    placed.setGenre("");
    placed.UserControl_WriteProperties(store);
    EXPECT_EQ(store.items,
              (std::map<QString, QVariant>{{"Song", "Song"}, {"Trim", false}, {"Year", "1999"}}));

    Tagsmith loaded;
    // The store holds no Artist, so ReadProperties gets the default back and must still apply it
    // over this left-over value, and all of it without notices.
    loaded.setArtist("left over");
    QSignalSpy notices(&loaded, &Tagsmith::propertyChanged);
    loaded.UserControl_ReadProperties(store);
    EXPECT_EQ(notices.count(), 0);
    ASSERT_EQ(store.reads.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(store.reads[i].first, kPropertyOrder[qsizetype(i)]);
    for (const QString &name : kPropertyOrder)
        EXPECT_EQ(loaded.property(name.toLatin1()), placed.property(name.toLatin1()))
            << name.toStdString();

    loaded.setTrim(true);
    loaded.setSong("");
    loaded.setYear("");
    // Writing again after every changed value is back at its default must erase the three items
    // and leave the store empty.
    loaded.UserControl_WriteProperties(store);
    EXPECT_TRUE(store.items.empty());
    Tagsmith reloaded;
    reloaded.setComment("left over");
    reloaded.setTrim(false);
    // Reading from an empty store must reset both left-over values to their defaults.
    reloaded.UserControl_ReadProperties(store);
    EXPECT_TRUE(reloaded.Trim());
    EXPECT_EQ(reloaded.Comment(), "");
}

TEST(TagsmithControl, GeneratedFormCodeSetsEveryProperty)
{
    QWidget form;
    Ui::TagsmithForm ui;
    // setupUi applies the values set in the form to the control, so each property must come out as
    // the form has it.
    ui.setupUi(&form);
    EXPECT_EQ(ui.Tagsmith1->Year(), "1999");
    EXPECT_EQ(ui.Tagsmith1->Song(), "Song");
    EXPECT_EQ(ui.Tagsmith1->Artist(), "Artist");
    EXPECT_EQ(ui.Tagsmith1->Album(), "Album");
    EXPECT_EQ(ui.Tagsmith1->Genre(), "Rock");
    EXPECT_EQ(ui.Tagsmith1->Comment(), "Comment");
    EXPECT_EQ(ui.Tagsmith1->Filename(), "/music/song.mp3");
    EXPECT_FALSE(ui.Tagsmith1->Trim());
}

TEST(TagsmithControl, InitPropertiesRestoresTheDefaultsWithoutNotices)
{
    Tagsmith control;
    control.setSong("x");
    control.setTrim(false);
    QSignalSpy notices(&control, &Tagsmith::propertyChanged);
    // InitProperties puts Song and Trim back to their defaults and sends no propertyChanged.
    control.UserControl_InitProperties();
    EXPECT_EQ(notices.count(), 0);
    EXPECT_TRUE(control.Trim());
    EXPECT_EQ(control.Song(), "");
}

} // namespace
