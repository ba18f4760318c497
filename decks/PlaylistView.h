#pragma once

#include <QTreeWidget>

class DeckWindow;

// The playlist of a deck window. Drags of its rows and drops on it go to the window's
// drag-and-drop handlers; the view itself never moves or removes rows for a drag.
class PlaylistView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit PlaylistView(DeckWindow &window);
    ~PlaylistView() override;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DeckWindow &m_window;
};
