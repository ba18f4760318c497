#pragma once

#include <QObject>
#include <QPointer>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class QDesignerFormEditorInterface;
class Tagsmith;

// Puts the Tagsmith control into Qt Designer's widget box, gives it an "About" entry in its
// context menu, and keeps a saved form holding exactly the properties that differ from their
// defaults.
class TagsmithPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit TagsmithPlugin(QObject *parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget *createWidget(QWidget *parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface *core) override;
    QString domXml() const override;

private:
    void markChangedProperties(Tagsmith *control) const;

    QPointer<QObject> m_coreObject;
    QDesignerFormEditorInterface *m_core = nullptr;
    bool m_initialized = false;
};
