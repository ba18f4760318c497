#pragma once

#include <QString>

#include <cstdint>

// Reads the ID3v1 tag (the last 128 bytes) of one file into six public fields. Only reads.
class id3Tag
{
public:
    QString sTitle;
    QString sArtist;
    QString sAlbum;
    QString sYear;
    QString sComment;
    QString sGenre;

    // Fills the fields from the file's tag; leaves them as they were when there is none or the
    // file cannot be read. Reports nothing.
    void GetMP3Info(QString sFileName);

private:
    QString GenreName(int16_t genre) const;
};
