#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/fleet/FleetWindow.h"
#include "app/password/MaintenancePassword.h"
#include "app/view/AntennaView.h"
#include "app/view/AntennaViewModel.h"
#include "app/window/ConsoleDisplay.h"
#include "app/window/ConsoleReceiver.h"
#include "app/window/ConsoleRecording.h"
#include "app/window/ConsoleWidgets.h"
#include "app/window/GuiSerialOwner.h"
#include "app/window/LinkKeeper.h"
#include "app/window/ReplaySource.h"
#include "catalogue/SatelliteCatalogue.h"
#include "pages/PageHost.h"
#include "pages/PageIndex.h"
#include "serial/SerialPort.h"
#include "settings/ConfigFile.h"

class QAction;
class QFrame;
class QLabel;
class QStackedLayout;
class QStatusBar;
class QTabBar;

namespace velmora {

class About;
class CSysCalibration;
class Tabpage1;
class Tabpage2;
class Tabpage3;
class Tabpage4;
class Tabpage5;

// The console's main window: six pages on a tab control, a status bar with the lock and event
// panes, the one serial link to the antenna controller with its owner, and the receiver that
// shows what the link reports in the pages, the panes, the alarm log and the antenna view. It
// creates them and hosts the pages; the pages reach the link through the operations of PageHost.
// GUI thread only.
class CVelmoraDlg : public QWidget, public PageHost, private ConsoleWidgets {
    Q_OBJECT

public:
    // Builds the window with the Status page shown, fills the port and product lists. The
    // maintenance password is checked against the configuration file at `configPath`, whose
    // section [recording] says whether and how the link's sessions are recorded. With `replay`,
    // the window shows that recording instead of a link (from the event loop on): it opens no
    // port, sends nothing and records nothing, and the space bar pauses and resumes.
    explicit CVelmoraDlg(const std::string& configPath = ConfigFile::PathFromEnvironment(),
                         QWidget* parent = nullptr,
                         std::optional<ReplayRequest> replay = std::nullopt);
    // Closes the serial link first, dropping blocks that are still handed off, so that no report
    // reaches a page that is already gone; then the pages go, and the SerialPort object last.
    ~CVelmoraDlg() override;

    // PageHost.
    LinkOpening OpenLink(unsigned portNumber, unsigned baudRate) override;
    void CloseLink() override;
    std::optional<unsigned> OpenPortNumber() const override;
    SatelliteNames& Names() override;
    SatelliteCatalogue& Catalogue() override;
    void ReturnToStatus() override;
    void CatalogueChanged() override;
    void RequestCalibration() override;
    bool MaintenancePasswordSet() override;
    PasswordVerdict CheckMaintenancePassword(const std::string& typed) override;
    std::optional<GroundPosition> KnownPosition() override;
    void OpenAntennaView() override;
    // Opens the fleet window (F3, the window's context menu or --fleet), connected to the broker
    // of the configuration's [fleet] section.
    void OpenFleetWindow();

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
    // The link reported its device gone: closes the port, logs it in red with `lossStamp` and
    // waits for the device to come back under its COM name, then reopens it and logs that in
    // green.
    void OnDeviceLost(const std::string& lossStamp);
    // True while a lost port waits for its device.
    bool IsWaitingForLostPort() const;

    // The one link to the antenna, for tests and benchmarks; the pages use PageHost's operations.
    SerialPort& Link();
    SerialPortOwner& LinkOwner();
    // What the link reports goes through here.
    ConsoleReceiver& Receiver();
    // The recording of the link's sessions; nullptr while replaying.
    ConsoleRecording* Recording();
    // The replay shown instead of a link; nullptr for a link.
    ReplaySource* Replay();

    // The text last shown in a pane, and its label.
    const QString& PaneText(Pane pane) const;
    QLabel& PaneLabel(Pane pane);

    // ConsoleWidgets, public for tests.
    QWidget* Page(PageIndex index) const override;
    void ShowPaneText(Pane pane, const QString& text, Rgb colour) override;

    Tabpage1& StatusPage();
    Tabpage5& AlarmPage();
    CSysCalibration& CalibrationDialog();
    QTabBar& TabControl();
    QAction& AboutAction();
    QAction& AntennaViewAction();
    QAction& FleetAction();
    // The fleet window; nullptr until it is first opened.
    FleetWindow* Fleet();
    // What the antenna view shows; fed with every decoded report.
    const AntennaViewModel& ViewModel() const;
    // The antenna view; nullptr until it is first opened.
    AntennaView* View();

protected:
    void closeEvent(QCloseEvent* event) override;
    // PageHost.
    bool IsLinkOpen() const override;
    void WriteFrame(const CommandFrame& frame) override;
    bool IsReplaying() const override;

private:
    // ConsoleWidgets.
    QProgressBar& SignalBar() override;
    CColorListBox& AlarmLog() override;
    QWidget* MessageOwner() override;

    // The password was accepted: runs the calibration dialog modally.
    void OnOpenCalibration();
    // The link was closed or reopened without the buttons: the Status page shows it, and the alarm
    // log gets string `logTextId` after `stamp` (empty: now).
    void LinkChanged(bool open, int logTextId, Rgb colour, const std::string& stamp = {});
    // The Status page's probe left present devices out: each line in red after a time stamp.
    void LogPortsLeftOut(const QStringList& lines);
    // The satellites of the catalogue that have an orbital position, for the sky plot.
    std::vector<SkySatellite> CatalogueSatellites();
    // The antenna view shows the satellites of the catalogue as it is now.
    void ShowCatalogueSatellites();
    // The known position and where it comes from.
    std::pair<std::optional<GroundPosition>, PositionSource> LocatePosition();
    // Records the link's sessions, or replays `replay` instead of a link.
    void StartRecordingOrReplay(const std::string& configPath, std::optional<ReplayRequest> replay);
    // The window title says what the replay is doing.
    void ShowReplayState();

    // Members in the order of construction; destruction runs backwards, so the link goes last.
    QIcon icon_;
    // Before the link's owner and the link, so that it still takes the blocks of the last Close.
    ConsoleReceiver receiver_;
    // Before the antenna view's model, whose clock it is while it plays.
    std::unique_ptr<ReplaySource> replay_;
    // Declared before the link, so that it still serves the link's last Close.
    GuiSerialOwner serialOwner_;
    // Before the link, which tells it everything up to its last Close.
    std::unique_ptr<ConsoleRecording> recording_;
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
    SatelliteCatalogue catalogue_;
    std::unique_ptr<Tabpage1> statusPage_;
    std::unique_ptr<Tabpage2> searchPage_;
    std::unique_ptr<Tabpage3> manualPage_;
    std::unique_ptr<Tabpage4> settingsPage_;
    std::unique_ptr<Tabpage5> alarmPage_;
    std::unique_ptr<About> aboutPage_;
    QString lockPaneText_;
    QString eventPaneText_;
    // Counts the operator's opens and closes, so that an open learns that a close came meanwhile.
    unsigned linkChoices_ = 0;
    // While a lost link is closed: when it was lost, for its red line.
    std::string lossStamp_;

    QLabel* lockPane_ = nullptr;
    QLabel* eventPane_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* antennaViewAction_ = nullptr;
    QAction* fleetAction_ = nullptr;
    std::string configPath_;
    std::unique_ptr<ConsoleDisplay> display_;
    std::unique_ptr<AntennaView> antennaView_;
    std::unique_ptr<FleetWindow> fleetWindow_;
    std::optional<GroundPosition> knownPosition_;
    PositionSource knownSource_ = PositionSource::None;
};

}  // namespace velmora
