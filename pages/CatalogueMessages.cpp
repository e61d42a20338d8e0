/*
 * Turns catalogue outcomes into operator texts: an error code becomes a reason, and a loaded
 * string with placeholders is filled with the caller's values. Nothing is kept between calls, so
 * each text follows the string table loaded at that moment.
 */
#include "pages/CatalogueMessages.h"

#include <QDir>

#include "catalogue/SatelliteCatalogue.h"
#include "pages/PageSupport.h"
#include "resources/StringIds.h"
#include "resources/SystemErrorText.h"

namespace velmora {
namespace {

struct Refusal {
    int code;
    int textId;
};

// Every code by which the catalogue refuses input it could not store faithfully.
constexpr Refusal kRefusals[] = {
    {kRefusedEmpty, str::kNameEmpty},
    {kRefusedLineBreak, str::kLineBreakInText},
    {kRefusedBracketInName, str::kBracketInName},
    {kRefusedKeySyntax, str::kKeyNotStorable},
    {kRefusedBlanks, str::kBlankAtNameEnds},
    {kRefusedNotGbk, str::kNotGbkCharacter},
    {kRefusedTooLong, str::kNameTooLong},
    {kRefusedUndecodableName, str::kUndecodableName},
};

}  // namespace

QString CatalogueFailureReason(int error) {
    for (const Refusal& refusal : kRefusals) {
        if (refusal.code == error) {
            return LoadedText(refusal.textId);
        }
    }
    // A code without a row in the table is taken for a system error number.
    return QString::fromStdString(SystemErrorText(error));
}

QString CatalogueFileForOperator() {
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromUtf8(kCataloguePath)));
}

QString CatalogueMessage(int textId, const QStringList& values) {
    const QString pattern = LoadedText(textId);
    QString text;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // digitValue() gives -1 for a non-digit, so a lone "%", "%0" and a number beyond the list
        // are copied as they stand. With values {"A%2", "B"}, "%1: %2" becomes "A%2: B", because
        // inserted text is not scanned again.
        const qsizetype number =
            i + 1 < pattern.size() && pattern[i] == u'%' ? pattern[i + 1].digitValue() : -1;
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
