#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace velmora {

// One question for a file to save to, as it is about to be asked.
struct SaveFileRequest {
    QWidget* parent = nullptr;
    QString caption;
    // The file the dialog proposes: a full path.
    QString proposedPath;
    // Name filters, first the one selected ("Text files (*.txt)").
    QStringList filters;
};

// Asks the operator for a file to save to, in a modal dialog with the caption of string
// `captionId` (loaded language) that asks before it overwrites a file; `defaultSuffix` is added to
// a name typed without one. Returns the chosen path, or an empty text when the operator cancels.
// Must be called on the GUI thread.
QString AskSaveFileName(QWidget* parent, int captionId, const QString& proposedPath,
                        const QStringList& filters, const QString& defaultSuffix);

// Tests replace the dialog: every question goes to the interceptor instead, whose answer is
// returned. An empty function restores the real dialog.
using SaveFileInterceptor = std::function<QString(const SaveFileRequest&)>;
void SetSaveFileInterceptor(SaveFileInterceptor interceptor);

}  // namespace velmora
