#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/AntennaView.h"
#include "app/AntennaViewModel.h"
#include "app/FieldControlTable.h"
#include "app/GuiSerialOwner.h"
#include "app/LinkKeeper.h"
#include "app/MaintenancePassword.h"
#include "catalogue/SatelliteCatalogue.h"
#include "pages/PageHost.h"
#include "protocol/StatusDecoder.h"
#include "serial/SerialPort.h"

class QAction;
class QFrame;
class QLabel;
class QStackedLayout;
class QStatusBar;
class QTabBar;

namespace velmora {

class About;
class CSysCalibration;
class ConsoleStatusSink;
class GuiThreadStatusSink;
class TeeStatusSink;
class Tabpage1;
class Tabpage2;
class Tabpage3;
class Tabpage4;
class Tabpage5;

// The console's main window: six pages on a tab control, a status bar with the lock and event
// panes, the one serial link to the antenna controller with its owner, and the road of every
// received frame (validation, decoding, display). GUI thread only.
class CVelmoraDlg : public QWidget, public PageHost {
    Q_OBJECT

public:
    // Builds the window with the Status page shown, fills the port and product lists. The
    // maintenance password is checked against the configuration file at `configPath`.
    explicit CVelmoraDlg(
        const std::string& configPath = MaintenancePassword::ConfigPathFromEnvironment(),
        QWidget* parent = nullptr);
    // Closes the serial link first, dropping frames that are still handed off, so that no frame
    // reaches a page that is already gone; then the pages go, and the SerialPort object last.
    ~CVelmoraDlg() override;

    // PageHost.
    SerialPort& Serial() override;
    SerialPortOwner& SerialOwner() override;
    std::vector<std::string>& SatelliteNames() override;
    SatelliteCatalogue& Catalogue() override;
    void ReturnToStatus() override;
    void SendStop(QWidget* messageOwner) override;
    void CatalogueChanged() override;
    void RequestCalibration() override;
    bool MaintenancePasswordSet() override;
    PasswordVerdict CheckMaintenancePassword(const std::string& typed) override;
    std::optional<GroundPosition> KnownPosition() override;
    void OpenAntennaView() override;

    // A block handed off by the serial link: dropped silently unless ValidateFrame accepts it.
    // Any thread: the link's monitor thread calls it for every block it receives.
    void OnRxFrame(const StatusFrame& block);
    // Decodes one valid frame into the pages, panes and alarm log; any thread.
    void OnStatusFrame(const StatusFrame& frame);
    // The tab control's selection changed: shows page `index` (0 to 5) and hides the others.
    void OnTabSelChange(int index);
    // The Return buttons: the Status page and tab 0.
    void OnReturnToStatus();
    // The satellite editor changed the catalogue: the Search page reloads.
    void OnCatalogueChanged();
    // Opens the modal About box with its template texts (F1 or the window's context menu).
    void OnAbout();
    // The known position may have changed (a report, or a typed location): the Search page and
    // the antenna view follow when it did.
    void OnKnownPositionChange();
    // Lists the COM ports that open now (sorted by text, first selected) and the products.
    void FillPortList();
    // The link reported its device gone: closes the port, logs it in red and waits for the device
    // to come back under its COM name, then reopens it and logs that in green.
    void OnDeviceLost();
    // True while a lost port waits for its device.
    bool IsWaitingForLostPort() const;

    // What shows the decoded reports in the widgets.
    const ConsoleStatusSink& ReportSink() const;

    // Replaces the text and colour of the lock pane (102) or the event pane (103).
    void ShowPaneText(Pane pane, const QString& text, Rgb colour);
    // The text last shown in a pane.
    const QString& PaneText(Pane pane) const;
    QLabel& PaneLabel(Pane pane);

    // The page at `index`; nullptr for a page not created.
    QWidget* Page(PageIndex index) const;
    Tabpage1& StatusPage();
    Tabpage5& AlarmPage();
    CSysCalibration& CalibrationDialog();
    QTabBar& TabControl();
    QAction& AboutAction();
    QAction& AntennaViewAction();
    // What the antenna view shows; fed with every decoded report.
    const AntennaViewModel& ViewModel() const;
    // The antenna view; nullptr until it is first opened.
    AntennaView* View();

private:
    // The password was accepted: runs the calibration dialog modally.
    void OnOpenCalibration();
    // The link was closed or reopened without the buttons: the Status page shows it, and the alarm
    // log gets string `logTextId` after a time stamp.
    void LinkChanged(bool open, int logTextId, Rgb colour);
    // Gives the decoder a copy of the satellite names as they are now.
    void PublishSatelliteNames();
    // The satellites of the catalogue that have an orbital position, for the sky plot.
    std::vector<SkySatellite> CatalogueSatellites();
    // The known position and where it comes from.
    std::pair<std::optional<GroundPosition>, PositionSource> LocatePosition();

    // Members in the order of construction; destruction runs backwards, so the link goes last.
    QIcon icon_;
    // Declared before the link, so that it still serves the link's last Close.
    GuiSerialOwner serialOwner_;
    SerialPort serial_;
    MaintenancePassword maintenancePassword_;
    std::unique_ptr<CSysCalibration> calibrationDialog_;
    // Closes and reopens the link when its device goes and comes back; ends before the link.
    std::unique_ptr<LinkKeeper> linkKeeper_;
    std::unique_ptr<QTabBar> tabControl_;
    std::unique_ptr<QFrame> pageArea_;
    std::unique_ptr<QStatusBar> statusBar_;
    // Before the pages, which ask for the known position as they are created.
    AntennaViewModel viewModel_;
    std::unique_ptr<Tabpage1> statusPage_;
    std::unique_ptr<Tabpage2> searchPage_;
    std::unique_ptr<Tabpage3> manualPage_;
    std::unique_ptr<Tabpage4> settingsPage_;
    std::unique_ptr<Tabpage5> alarmPage_;
    std::unique_ptr<About> aboutPage_;
    std::vector<std::string> satelliteNames_;
    SatelliteCatalogue catalogue_;
    QString lockPaneText_;
    QString eventPaneText_;

    QLabel* lockPane_ = nullptr;
    QLabel* eventPane_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* antennaViewAction_ = nullptr;
    std::unique_ptr<ConsoleStatusSink> sink_;
    // The satellite names as the decoder reads them on the monitor thread: a copy made on the GUI
    // thread each time the Search page has refilled satelliteNames_.
    mutable std::mutex decoderNamesLock_;
    std::shared_ptr<const std::vector<std::string>> decoderNames_;
    // The view's model, which lives on the GUI thread whichever thread decodes.
    std::unique_ptr<GuiThreadStatusSink> modelFeed_;
    // The window's widgets first, then the view's model.
    std::unique_ptr<TeeStatusSink> decodedSink_;
    std::unique_ptr<AntennaView> antennaView_;
    std::optional<GroundPosition> knownPosition_;
    PositionSource knownSource_ = PositionSource::None;
    // Set when the window starts to go away: frames still handed off are dropped.
    std::atomic<bool> closing_{false};
};

}  // namespace velmora
