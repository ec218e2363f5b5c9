/*
 * Edits one name and colour pair of a series colour list. setSeries fills the editors and
 * remembers whether an existing entry was opened and under which name; accepting the dialog runs
 * saveSettings, which needs both facts to tell a rename from an addition.
 */
#include "SeriesColorDialog.h"

#include "ColorButton.h"
#include "ConfigDialogFrame.h"
#include "MachineSettings.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using MS = MachineSettings;

SeriesColorDialog::SeriesColorDialog() : QDialog(nullptr), m_name(new QLineEdit), m_color(new ColorButton)
{
    m_name->setObjectName(QStringLiteral("seriesName"));
    m_color->setObjectName(QStringLiteral("seriesColor"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(tr("Series Name"), m_name);
    form->addRow(tr("Series Color"), m_color);
    layout->addLayout(form);
    ConfigDialogFrame::finish(this, layout, tr("Quirel - Series Color Settings"));
    // First, so the list is written before any caller reloads it.
    connect(this, &QDialog::accepted, this, &SeriesColorDialog::saveSettings);
}

void SeriesColorDialog::setSeries(const QString &arrayPath, int index)
{
    m_arrayPath = arrayPath;
    const QList<MS::SeriesColor> colors = MS::seriesColors(arrayPath);
    if (index < 0 || index >= colors.size()) {
        m_name->setText(tr("Name"));
        m_color->setColor(Qt::red);
        // Clearing the remembered entry matters when the dialog is used again, or a new entry
        // could remove the one opened before.
        m_openedName.clear();
        m_opened = false;
        return;
    }
    const MS::SeriesColor &entry = colors.at(index);
    m_name->setText(entry.series);
    m_openedName = entry.series;
    m_opened = true;
    m_color->setColor(entry.color);
}

void SeriesColorDialog::saveSettings()
{
    if (!MS::belongsToListedMachine(m_arrayPath))
        return;
    // The list is read again rather than kept from setSeries, so changes made to other entries in
    // the meantime survive.
    QMap<QString, QColor> colors = MS::seriesColorMap(m_arrayPath);
    const QString name = m_name->text();
    // A new entry renames nothing, even when a series has an empty name.
    if (m_opened && name != m_openedName)
        colors.remove(m_openedName);
    // Names are unique in the map: renaming A to an existing B removes A and replaces B's colour,
    // leaving one entry fewer.
    colors.insert(name, m_color->color());
    MS::writeSeriesColors(m_arrayPath, colors);
}
