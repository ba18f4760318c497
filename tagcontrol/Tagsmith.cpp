/*
 * Implements the control: Read and Save pass Filename to ReadTag or WriteTag, which move the six
 * tag items between the properties and m_work and call the tag-file functions, and finish turns
 * the resulting Outcome into the returned Error, errorString and the failed signal. The setters go
 * through store, so every write emits propertyChanged, while the constructor, the property-bag
 * loader and ReadTag set the fields directly and emit nothing. The widget keeps a fixed square
 * size and paints the control picture at that size.
 */
#include "Tagsmith.h"

#include "ControlPicture.h"
#include "frmAbout.h"

#include <QPainter>

using namespace tagsmith;

namespace {

// The default of every text property; the bags get it as the default, so an empty value counts as
// unchanged.
const QString kEmpty;
// Trim's default, taken by a new instance and by a bag that holds no Trim.
constexpr bool kTrimDefault = true;

} // namespace

Tagsmith::Tagsmith(QWidget *parent) : QWidget(parent), m_genres(InitGenres())
{
    // 570 twips at 15 twips per pixel give a 38-pixel square, the same side sizeHint reports.
    const int side = kTwips / kTwipsPerPixel;
    setFixedSize(side, side);
    // Sets the defaults directly, so a new instance emits no propertyChanged.
    UserControl_InitProperties();
}

Error Tagsmith::Read()
{
    return finish(ReadTag(m_Filename));
}

Error Tagsmith::Save()
{
    return finish(WriteTag(m_Filename));
}

void Tagsmith::ShowAbout()
{
    frmAbout about(this);
    about.exec();
}

Outcome Tagsmith::ReadTag(const QString &FileName)
{
    // Emptied first, because a missing file leaves the items alone; a Read of a missing file
    // therefore empties all six properties.
    m_work = TagItems();
    const Outcome outcome = readTagItems(FileName, m_genres, m_work);
    // On failure the properties keep their previous values.
    if (outcome.failed())
        return outcome;
    // Trimming works on m_work, so the padding that readTagItems keeps is gone before the
    // properties get it; year and genre are trimmed as well.
    if (m_Trim) {
        for (QString *item : {&m_work.title, &m_work.artist, &m_work.album, &m_work.year,
                              &m_work.genre, &m_work.comment})
            TrimSpaces(*item);
    }
    // The fields are assigned directly, so a Read emits no propertyChanged.
    m_Song = m_work.title;
    m_Artist = m_work.artist;
    m_Album = m_work.album;
    m_Year = m_work.year;
    m_Genre = m_work.genre;
    m_Comment = m_work.comment;
    return outcome;
}

Outcome Tagsmith::WriteTag(const QString &FileName)
{
    // Each text item is cut or padded to its field width, e.g. a 35-character title keeps its
    // first 30 and a 2-character year gets 2 spaces; the genre stays a name and writeTagItems
    // turns it into its byte.
    m_work.title = PadField(m_Song, kTitleWidth);
    m_work.artist = PadField(m_Artist, kArtistWidth);
    m_work.album = PadField(m_Album, kAlbumWidth);
    m_work.year = PadField(m_Year, kYearWidth);
    m_work.comment = PadField(m_Comment, kCommentWidth);
    m_work.genre = m_Genre;
    return writeTagItems(FileName, m_genres, m_work);
}

Error Tagsmith::finish(const Outcome &outcome)
{
    // Copied whatever the result, so a success also replaces the text of an earlier failure.
    m_errorString = outcome.description;
    if (outcome.failed())
        emit failed(outcome.error, outcome.description);
    return outcome.error;
}

// Emits also when newValue equals the old value; the designer plugin re-marks the property on
// every such notice.
void Tagsmith::store(QString &value, const QString &newValue, const char *name)
{
    value = newValue;
    emit propertyChanged(QLatin1String(name));
}

void Tagsmith::setYear(const QString &New_Year)
{
    store(m_Year, New_Year, "Year");
}

void Tagsmith::setSong(const QString &New_Song)
{
    store(m_Song, New_Song, "Song");
}

void Tagsmith::setArtist(const QString &New_Artist)
{
    store(m_Artist, New_Artist, "Artist");
}

void Tagsmith::setAlbum(const QString &New_Album)
{
    store(m_Album, New_Album, "Album");
}

void Tagsmith::setGenre(const QString &New_Genre)
{
    store(m_Genre, New_Genre, "Genre");
}

void Tagsmith::setComment(const QString &New_Comment)
{
    store(m_Comment, New_Comment, "Comment");
}

void Tagsmith::setFilename(const QString &New_Filename)
{
    store(m_Filename, New_Filename, "Filename");
}

void Tagsmith::setTrim(bool New_Trim)
{
    m_Trim = New_Trim;
    // Like store, this emits even when the value does not change.
    emit propertyChanged(QStringLiteral("Trim"));
}

void Tagsmith::UserControl_InitProperties()
{
    m_Year = m_Song = m_Artist = m_Album = m_Genre = m_Comment = m_Filename = kEmpty;
    m_Trim = kTrimDefault;
}

void Tagsmith::UserControl_ReadProperties(PropertyBag &PropBag)
{
    auto text = [&PropBag](const char *name) {
        // A property the bag does not hold reads as empty text.
        return PropBag.ReadProperty(QLatin1String(name), kEmpty).toString();
    };
    m_Year = text("Year");
    m_Song = text("Song");
    m_Artist = text("Artist");
    m_Album = text("Album");
    m_Genre = text("Genre");
    m_Comment = text("Comment");
    m_Filename = text("Filename");
    // A bag without Trim gives true.
    m_Trim = PropBag.ReadProperty(QStringLiteral("Trim"), kTrimDefault).toBool();
}

void Tagsmith::UserControl_WriteProperties(PropertyBag &PropBag) const
{
    auto text = [&PropBag](const char *name, const QString &value) {
        // Each value goes with its default, so the bag can tell a default value from a changed
        // one.
        PropBag.WriteProperty(QLatin1String(name), value, kEmpty);
    };
    text("Year", m_Year);
    text("Song", m_Song);
    text("Artist", m_Artist);
    text("Album", m_Album);
    text("Genre", m_Genre);
    text("Comment", m_Comment);
    text("Filename", m_Filename);
    PropBag.WriteProperty(QStringLiteral("Trim"), m_Trim, kTrimDefault);
}

QSize Tagsmith::sizeHint() const
{
    const int side = kTwips / kTwipsPerPixel;
    return {side, side};
}

void Tagsmith::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The picture is built for the current size and device pixel ratio on every paint, so it
    // follows a high-DPI screen.
    painter.drawPixmap(0, 0, controlPicture(size(), devicePixelRatioF()));
}
