/*
 * Lays out a chooser beside a stack of two forms and a button; picking an entry raises the form
 * with the same index. The settings methods match those of the other channel pages, so the channel
 * page can treat this one alike, but the group is only remembered and no field is loaded or
 * stored.
 */
#include "ChannelActionConfigPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// QStackedLayout shows whole widgets, so a form layout needs one around it; the widget takes
// ownership of the layout.
QWidget *formWidget(QFormLayout *form)
{
    form->setContentsMargins(0, 0, 0, 0);
    auto *widget = new QWidget;
    widget->setLayout(form);
    return widget;
}
} // namespace

ChannelActionConfigPage::ChannelActionConfigPage(QWidget *parent)
    : QWidget(parent), m_type(new QComboBox), m_forms(new QStackedLayout)
{
    // Order matters: entry 0 must match the first form added to m_forms, entry 1 the second.
    m_type->addItem(tr("Timer"));
    m_type->addItem(tr("Note"));

    auto *timer = new QFormLayout;
    timer->addRow(tr("Range Name:"), new QLineEdit);
    timer->addRow(new QCheckBox(tr("From Start")));
    timer->addRow(new QCheckBox(tr("To End")));
    timer->addRow(tr("Lower Value:"), new QDoubleSpinBox);
    timer->addRow(tr("Upper Value:"), new QDoubleSpinBox);
    auto *note = new QFormLayout;
    note->addRow(tr("Note Text:"), new QLineEdit);
    note->addRow(tr("Lower Value:"), new QDoubleSpinBox);
    note->addRow(tr("Upper Value:"), new QDoubleSpinBox);
    m_forms->addWidget(formWidget(timer));
    m_forms->addWidget(formWidget(note));

    auto *row = new QHBoxLayout;
    row->addWidget(m_type, 0, Qt::AlignTop);
    row->addLayout(m_forms);
    row->addWidget(new QPushButton(tr("Create Action")), 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch();

    connect(m_type, &QComboBox::currentIndexChanged, m_forms, &QStackedLayout::setCurrentIndex);
}

void ChannelActionConfigPage::setSettingsGroup(const QString &group)
{
    m_group = group; // nothing of it is read
}

void ChannelActionConfigPage::saveSettings()
{
    // Nothing of this page is stored.
}

void ChannelActionConfigPage::saveSettings(QSettings &)
{
}
