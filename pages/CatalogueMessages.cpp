/*
 * Builds the operator's texts about the catalogue: failure reasons, the file's absolute path and
 * messages with values filled in. An error code is looked up in kRefusals first and counts as a
 * system error number only when it is not found there.
 */
#include "pages/CatalogueMessages.h"

#include <QDir>

#include "catalogue/SatelliteCatalogue.h"
#include "pages/PageSupport.h"
#include "serial/ErrorReport.h"

namespace velmora {
namespace {

struct Refusal {
    int code;
    int textId;
};

// Every code by which the catalogue refuses input it could not store faithfully.
constexpr Refusal kRefusals[] = {
    {kRefusedEmpty, 5210},     {kRefusedLineBreak, 5211},       {kRefusedBracketInName, 5212},
    {kRefusedKeySyntax, 5213}, {kRefusedBlanks, 5214},          {kRefusedNotGbk, 5215},
    {kRefusedTooLong, 5216},   {kRefusedUndecodableName, 5217},
};

}  // namespace

QString CatalogueFailureReason(int error) {
    for (const Refusal& refusal : kRefusals) {
        if (refusal.code == error) {
            return LoadedText(refusal.textId);
        }
    }
    return QString::fromStdString(SystemErrorText(error));
}

QString CatalogueFileForOperator() {
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromUtf8(kCataloguePath)));
}

QString CatalogueMessage(int textId, const QStringList& values) {
    const QString pattern = LoadedText(textId);
    QString text;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // -1 means that no placeholder starts here: the character is not "%", it is the last one,
        // or no digit follows it.
        const qsizetype number =
            i + 1 < pattern.size() && pattern[i] == u'%' ? pattern[i + 1].digitValue() : -1;
        // Only one digit is read, so "%12" gives value 1 followed by "2". "%0" and numbers beyond
        // the list stay as they stand.
        if (number >= 1 && number <= values.size()) {
            text += values[number - 1];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace velmora
