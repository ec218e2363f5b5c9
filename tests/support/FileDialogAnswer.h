#pragma once

#include <QString>

// Answers the next file dialog with a path, as an operator would, once it is
// open. The dialogs must be Qt's own (Qt::AA_DontUseNativeDialogs).
void answerNextFileDialog(const QString &path);
