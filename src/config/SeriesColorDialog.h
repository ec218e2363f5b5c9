#pragma once

#include <QDialog>
#include <QString>

class ColorButton;
class QLineEdit;

// Edits one entry of a machine's series colour list, or adds one; the whole
// list is rewritten, sorted by name, when the dialog is accepted.
class SeriesColorDialog : public QDialog
{
    Q_OBJECT

public:
    SeriesColorDialog();

    // Loads element index of the list at arrayPath; any index outside the
    // list prepares a new entry.
    void setSeries(const QString &arrayPath, int index);

public Q_SLOTS:
    void saveSettings();

private:
    QLineEdit *m_name = nullptr;
    ColorButton *m_color = nullptr;
    QString m_arrayPath;
    QString m_openedName;
    bool m_opened = false; // an existing entry, not a new one
};
