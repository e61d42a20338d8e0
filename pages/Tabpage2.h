#pragma once

#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class Tabpage2;
}

namespace velmora {

class PageHost;

// The Search page: the operator picks a search mode, a source satellite with its polarization and
// a target satellite with its polarization from the catalogue, and sends them in one SearchTarget
// command. The page owns no data: names come from the main window's SatelliteNames, values from
// its catalogue accessor, and the page never writes the catalogue. Beneath, it shows where the
// source satellite stands as seen from the antenna's known position (the look angles, and a red
// note when it is below the horizon). All members run on the GUI thread.
class Tabpage2 : public QWidget {
    Q_OBJECT

public:
    // Loads the lists from ./satinfo.ini (relative to the working directory) before the captions
    // are set from the loaded string table.
    explicit Tabpage2(PageHost& host, QWidget* parent = nullptr);
    ~Tabpage2() override;

    // Binds the main window's catalogue to ./satinfo.ini, refills SatelliteNames and both
    // satellite lists, and puts the page back to a direct search of the first satellite with
    // horizontal polarization on both sides. With no satellites both lists are empty and the
    // position, frequency and polarization fields keep what they showed.
    void ReloadLists();

    // Selection change of the source satellite list: its position, horizontal polarization
    // and its horizontal beacon frequency.
    void OnSourceSatelliteChange();
    // Selection change of the source polarization list: the beacon frequency of that
    // polarization.
    void OnSourcePolarizationChange();
    // Selection change of the target satellite list: its position and horizontal
    // polarization.
    void OnTargetSatelliteChange();
    // The Save and search button: validates the choices, sends SearchTarget and shows the Status
    // page; every refusal is an error box and leaves the page as it is.
    void OnSaveAndSearch();

    // The host's known position changed: the look angles are computed again.
    void OnKnownPositionChange();

private:
    // The name of list item `item` in SatelliteNames; nullptr when the item stands for none.
    const std::string* SatelliteName(int item) const;
    // The catalogue's text of `key` for satellite `name`, as stored.
    QString CatalogueText(const std::string& name, const char* key) const;
    // The look angles of the source satellite, from the orbital position its field shows and the
    // host's known position; empty fields while either is unknown. Sends nothing.
    void ShowLookAngles();

    PageHost& host_;
    std::unique_ptr<Ui::Tabpage2> ui_;
};

}  // namespace velmora
