#pragma once

#include "PropertyBag.h"
#include "TagFile.h"
#include "TagsmithExport.h"

#include <QString>
#include <QStringList>
#include <QWidget>

// A control for any form that reads and writes the ID3v1 tag of one MP3 file through its
// properties: set Filename, call Read and find the tag in Song, Artist, Album, Year, Comment
// and Genre; set them and call Save to write them into the file. Besides its picture it shows
// nothing but its About box.
class TAGSMITH_EXPORT Tagsmith : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ClassID", "{BB69324E-26A1-11D3-A383-C39EE97B1813}")
    Q_CLASSINFO("InterfaceID", "{BB69324D-26A1-11D3-A383-C39EE97B1813}")
    Q_CLASSINFO("EventsID", "{BB69324F-26A1-11D3-A383-C39EE97B1813}")
    Q_CLASSINFO("TypeLibrary", "vbpTagsmith")
    Q_CLASSINFO("TypeLibraryID", "{BB693252-26A1-11D3-A383-C39EE97B1813}")
    Q_CLASSINFO("Version", "1.0")

    Q_PROPERTY(QString Year READ Year WRITE setYear DESIGNABLE false)
    Q_PROPERTY(QString Song READ Song WRITE setSong)
    Q_PROPERTY(QString Artist READ Artist WRITE setArtist)
    Q_PROPERTY(QString Album READ Album WRITE setAlbum)
    Q_PROPERTY(QString Genre READ Genre WRITE setGenre)
    Q_PROPERTY(QString Comment READ Comment WRITE setComment)
    Q_PROPERTY(QString Filename READ Filename WRITE setFilename)
    Q_PROPERTY(bool Trim READ Trim WRITE setTrim)

public:
    // The control keeps 570 by 570 twips, the size of its picture.
    static constexpr int kTwips = 570;
    static constexpr int kTwipsPerPixel = 15;

    explicit Tagsmith(QWidget *parent = nullptr);

    // Read the tag of Filename into the six tag properties, or write them into it. A missing
    // file or an empty Filename is no failure: Read then empties the six properties and Save
    // does nothing. A failure returns its error, leaves its description in errorString() and
    // is signalled through failed().
    Q_INVOKABLE tagsmith::Error Read();
    Q_INVOKABLE tagsmith::Error Save();
    // Shows the About box and returns once it is closed.
    Q_INVOKABLE void ShowAbout();

    QString Year() const { return m_Year; }
    QString Song() const { return m_Song; }
    QString Artist() const { return m_Artist; }
    QString Album() const { return m_Album; }
    QString Genre() const { return m_Genre; }
    QString Comment() const { return m_Comment; }
    QString Filename() const { return m_Filename; }
    bool Trim() const { return m_Trim; }

    // Every write tells the host, by the property's name, also when the value stays the same.
    void setYear(const QString &New_Year);
    void setSong(const QString &New_Song);
    void setArtist(const QString &New_Artist);
    void setAlbum(const QString &New_Album);
    void setGenre(const QString &New_Genre);
    void setComment(const QString &New_Comment);
    void setFilename(const QString &New_Filename);
    void setTrim(bool New_Trim);

    // The description of the last Read or Save; empty when it succeeded.
    QString errorString() const { return m_errorString; }

    // Persistence in the host's form: a new instance takes the defaults, a loaded one reads
    // its items from the form's store, a saved one writes them, all without change notices.
    void UserControl_InitProperties();
    void UserControl_ReadProperties(tagsmith::PropertyBag &PropBag);
    void UserControl_WriteProperties(tagsmith::PropertyBag &PropBag) const;

    QSize sizeHint() const override;

signals:
    // The container's change notice: `name` is the property's name ("Song", "Trim", ...).
    void propertyChanged(const QString &name);
    void failed(tagsmith::Error error, const QString &description);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    tagsmith::Outcome ReadTag(const QString &FileName);
    tagsmith::Outcome WriteTag(const QString &FileName);
    tagsmith::Error finish(const tagsmith::Outcome &outcome);
    void store(QString &value, const QString &newValue, const char *name);

    QStringList m_genres;
    bool m_Trim = true;
    QString m_Song;
    QString m_Artist;
    QString m_Album;
    QString m_Genre;
    QString m_Comment;
    QString m_Filename;
    QString m_Year;
    // The tag items on their way between the properties and the file.
    tagsmith::TagItems m_work;
    QString m_errorString;
};
