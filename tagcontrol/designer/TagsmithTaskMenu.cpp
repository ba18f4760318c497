/*
 * Gives every Tagsmith widget in Designer a context-menu extension with a single About action. The
 * factory creates a TagsmithTaskMenu only when asked for the task-menu interface for a Tagsmith
 * object, and the action's trigger calls that control's ShowAbout.
 */
#include "TagsmithTaskMenu.h"

#include "Tagsmith.h"

#include <QAction>
#include <QExtensionManager>

TagsmithTaskMenu::TagsmithTaskMenu(Tagsmith *control, QObject *parent)
    : QObject(parent), m_control(control), m_about(new QAction(QStringLiteral("About"), this))
{
    m_about->setObjectName(QStringLiteral("TagsmithAbout"));
    // m_control is a QPointer, so a trigger after the control has been deleted does nothing.
    connect(m_about, &QAction::triggered, this, [this] {
        if (m_control)
            m_control->ShowAbout();
    });
}

QAction *TagsmithTaskMenu::preferredEditAction() const
{
    // Null offers no preferred edit action, so About is the only entry.
    return nullptr;
}

QList<QAction *> TagsmithTaskMenu::taskActions() const
{
    return {m_about};
}

TagsmithTaskMenuFactory::TagsmithTaskMenuFactory(QExtensionManager *parent)
    : QExtensionFactory(parent)
{
}

QObject *TagsmithTaskMenuFactory::createExtension(QObject *object, const QString &iid,
                                                  QObject *parent) const
{
    // Any other interface, and any object that is no Tagsmith, gets no extension from this
    // factory.
    if (iid != QLatin1String(Q_TYPEID(QDesignerTaskMenuExtension)))
        return nullptr;
    if (auto *control = qobject_cast<Tagsmith *>(object))
        return new TagsmithTaskMenu(control, parent);
    return nullptr;
}
