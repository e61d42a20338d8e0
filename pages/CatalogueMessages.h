#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The texts with which the satellite editor tells the operator about the catalogue, in the loaded
// language. GUI thread only.

// Why a catalogue operation failed: for a kRefused code of SatelliteCatalogue.h the rule the
// input breaks, for an errno value the system's text (SystemErrorText).
QString CatalogueFailureReason(int error);

// The catalogue file as the operator finds it: ./satinfo.ini made absolute.
QString CatalogueFileForOperator();

// The text of string `textId` with its placeholders %1 to %9 replaced by `values` in one pass, so
// that a "%2" inside a satellite's name stays as it is.
QString CatalogueMessage(int textId, const QStringList& values);

}  // namespace velmora
