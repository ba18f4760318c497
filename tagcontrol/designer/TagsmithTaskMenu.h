/*
 * Declares Designer's context-menu extension for the control and the factory the plugin registers
 * to create it.
 */
#pragma once

#include <QExtensionFactory>
#include <QObject>
#include <QPointer>
#include <QtDesigner/QDesignerTaskMenuExtension>

class QAction;
class QExtensionManager;
class Tagsmith;

// The control's entries in Designer's context menu: "About", which shows its About box.
class TagsmithTaskMenu : public QObject, public QDesignerTaskMenuExtension
{
    Q_OBJECT
    Q_INTERFACES(QDesignerTaskMenuExtension)

public:
    TagsmithTaskMenu(Tagsmith *control, QObject *parent);

    QAction *preferredEditAction() const override;
    QList<QAction *> taskActions() const override;

private:
    // Guarded, so the About action stays harmless after the control is deleted.
    QPointer<Tagsmith> m_control;
    // A child of the extension, created in its constructor.
    QAction *m_about;
};

class TagsmithTaskMenuFactory : public QExtensionFactory
{
    Q_OBJECT

public:
    explicit TagsmithTaskMenuFactory(QExtensionManager *parent);

protected:
    // Makes a menu only for the task-menu interface and a Tagsmith object; null otherwise.
    QObject *createExtension(QObject *object, const QString &iid, QObject *parent) const override;
};
