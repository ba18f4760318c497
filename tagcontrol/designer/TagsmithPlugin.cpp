/*
 * Serves the control to Qt Designer: it names, describes and draws it for the widget box, creates
 * instances, and registers the context-menu factory once initialize gets a form editor.
 * DesignerPropertyBag lets the control's own UserControl_WriteProperties decide which properties
 * the property sheet marks as changed, so a saved form holds exactly those that differ from their
 * defaults. createWidget ties every property change notice to a queued call of
 * markChangedProperties, which does nothing once the form editor is gone.
 */
#include "TagsmithPlugin.h"

#include "ControlPicture.h"
#include "Tagsmith.h"
#include "TagsmithTaskMenu.h"

#include <QDesignerFormEditorInterface>
#include <QDesignerPropertyEditorInterface>
#include <QDesignerPropertySheetExtension>
#include <QExtensionManager>
#include <QIcon>

namespace {

// Designer's form store: it saves exactly the properties its sheet marks as changed.
class DesignerPropertyBag : public tagsmith::PropertyBag
{
public:
    DesignerPropertyBag(QDesignerPropertySheetExtension *sheet,
                        QDesignerPropertyEditorInterface *editor, QObject *control)
        : m_sheet(sheet), m_editor(editor), m_control(control)
    {
    }

    // A property only counts as stored while the sheet marks it changed; otherwise, and for a name
    // the sheet does not know, the default comes back.
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue) override
    {
        const int index = m_sheet->indexOf(name);
        if (index < 0 || !m_sheet->isChanged(index))
            return defaultValue;
        return m_sheet->property(index);
    }

    void WriteProperty(const QString &name, const QVariant &value,
                       const QVariant &defaultValue) override
    {
        const int index = m_sheet->indexOf(name);
        // A value equal to its default is unmarked, so the saved form leaves it out: an empty Song
        // is unmarked, Trim set to false is marked.
        const bool changed = value != defaultValue;
        // Nothing to do when the mark already matches or the sheet has no such property, so a
        // notice that changes no mark leaves sheet and editor untouched.
        if (index < 0 || m_sheet->isChanged(index) == changed)
            return;
        m_sheet->setChanged(index, changed);
        // The property editor is only updated while it shows this control, so it displays the new
        // mark.
        if (m_editor && m_editor->object() == m_control)
            m_editor->setPropertyValue(name, value, changed);
    }

private:
    // The bag only lives inside markChangedProperties, so these pointers are used during that one
    // call.
    QDesignerPropertySheetExtension *m_sheet;
    QDesignerPropertyEditorInterface *m_editor;
    QObject *m_control;
};

} // namespace

TagsmithPlugin::TagsmithPlugin(QObject *parent) : QObject(parent) {}

QString TagsmithPlugin::name() const
{
    return QStringLiteral("Tagsmith");
}

QString TagsmithPlugin::group() const
{
    return QStringLiteral("Tagsmith");
}

QString TagsmithPlugin::toolTip() const
{
    return QStringLiteral("Reads and writes the ID3v1 tag of an MP3 file");
}

QString TagsmithPlugin::whatsThis() const
{
    return QStringLiteral("Set Filename and call Read to get the tag in Song, Artist, Album, "
                          "Year, Comment and Genre; set them and call Save to write the tag.");
}

QString TagsmithPlugin::includeFile() const
{
    return QStringLiteral("Tagsmith.h");
}

QIcon TagsmithPlugin::icon() const
{
    QIcon icon;
    // Two sizes, so Designer can pick the one closest to what it draws.
    icon.addPixmap(tagsmith::controlPicture(QSize(16, 15)));
    icon.addPixmap(tagsmith::controlPicture(QSize(38, 38)));
    return icon;
}

bool TagsmithPlugin::isContainer() const
{
    return false;
}

QWidget *TagsmithPlugin::createWidget(QWidget *parent)
{
    auto *control = new Tagsmith(parent);
    // Without a form editor, as when initialize got none, instances are made with no marking.
    if (m_core) {
        // After the command that set a property has marked it changed, mark it again by
        // whether it differs from its default; queued, so the command has finished.
        auto mark = [this, control] {
            // The queued call has the control as its context object, so it is dropped when the
            // control is deleted first.
            QMetaObject::invokeMethod(
                control, [this, control] { markChangedProperties(control); }, Qt::QueuedConnection);
        };
        connect(control, &Tagsmith::propertyChanged, control, mark);
        // Marks the new instance's starting values once, before any property is set.
        mark();
    }
    return control;
}

bool TagsmithPlugin::isInitialized() const
{
    return m_initialized;
}

void TagsmithPlugin::initialize(QDesignerFormEditorInterface *core)
{
    // Runs at most once; a null core still counts as initialized but registers nothing.
    if (m_initialized)
        return;
    m_initialized = true;
    if (!core)
        return;
    m_core = core;
    // Kept as a QPointer so that markChangedProperties can tell when the form editor has been
    // destroyed.
    m_coreObject = core;
    QExtensionManager *manager = core->extensionManager();
    // The factory gets the manager as its parent and makes menus only for Tagsmith widgets.
    manager->registerExtensions(new TagsmithTaskMenuFactory(manager),
                                Q_TYPEID(QDesignerTaskMenuExtension));
}

QString TagsmithPlugin::domXml() const
{
    // The widget placed from the widget box sets no properties, so each starts at its default.
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"Tagsmith\" name=\"Tagsmith1\"/>\n"
                          "</ui>\n");
}

void TagsmithPlugin::markChangedProperties(Tagsmith *control) const
{
    // A queued call can arrive after the form editor is gone; m_core is then not touched.
    if (!m_coreObject)
        return;
    auto *sheet =
        qt_extension<QDesignerPropertySheetExtension *>(m_core->extensionManager(), control);
    if (!sheet)
        return;
    DesignerPropertyBag bag(sheet, m_core->propertyEditor(), control);
    // The control writes each property together with its default, and the bag turns that into the
    // sheet's changed marks.
    control->UserControl_WriteProperties(bag);
}
