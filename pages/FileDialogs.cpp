/*
 * Asks for a save path, either through the installed interceptor or through a Qt file dialog. The
 * request is built first, so both routes get the same caption, proposal and filters.
 */
#include "pages/FileDialogs.h"

#include <QFileDialog>

#include <utility>

#include "pages/PageSupport.h"

namespace velmora {
namespace {

SaveFileInterceptor& Interceptor() {
    // Constructed on first use, empty, so the real dialog is the default.
    static SaveFileInterceptor interceptor;
    return interceptor;
}

}  // namespace

QString AskSaveFileName(QWidget* parent, int captionId, const QString& proposedPath,
                        const QStringList& filters, const QString& defaultSuffix) {
    const SaveFileRequest request{parent, LoadedText(captionId), proposedPath, filters};
    if (Interceptor()) {
        return Interceptor()(request);
    }
    QFileDialog dialog(parent, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposedPath);
    // The second test keeps front() from being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

void SetSaveFileInterceptor(SaveFileInterceptor interceptor) {
    Interceptor() = std::move(interceptor);
}

}  // namespace velmora
