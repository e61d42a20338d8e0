/*
 * Runs the console's main window and joins the serial link, the pages and the displays. Incoming
 * reports pass from the link through its owner to the receiver, which hands them to its listeners,
 * first the widgets and then the antenna view's model; a replay feeds the same receiver in place
 * of the link. Commands go the other way, from a page through the PageHost operations to the
 * serial port. OpenLink and CloseLink share a counter, because a close can arrive while an open is
 * still running. The constructor starts the recording or replay last, and the destructor stops the
 * flow of reports before the widgets go.
 */
#include "app/window/CVelmoraDlg.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "catalogue/CatalogueKeys.h"
#include "geometry/AngleText.h"
#include "pages/About.h"
#include "pages/CAboutDlg.h"
#include "pages/CSysCalibration.h"
#include "pages/MessageBoxes.h"
#include "pages/PageSupport.h"
#include "pages/Tabpage1.h"
#include "pages/Tabpage2.h"
#include "pages/Tabpage3.h"
#include "pages/Tabpage4.h"
#include "pages/Tabpage5.h"
#include "protocol/CommandFrame.h"
#include "protocol/StatusFrame.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "serial/ComPorts.h"
#include "serial/LineSettings.h"
#include "serial/RemotePorts.h"

namespace velmora {
namespace {

constexpr char kWindowCaption[] = "Velmora C&M Software";
constexpr int kLockPaneWidth = 100;
// The two texts the lock pane shows.
constexpr int kLockTexts[] = {str::kLocked, str::kUnlocked};
constexpr int kStatusBarMinimumHeight = 28;
// The tab texts follow the order of the pages.
constexpr int kTabTexts[] = {str::kStatusTab,   str::kSearchTab,   str::kManualTab,
                             str::kSettingsTab, str::kAlarmLogTab, str::kAboutTab};
// A page added without a tab text stops the build here. Only the number is checked, so the order
// of the texts still has to be kept by hand.
static_assert(std::size(kTabTexts) == kPageCount);

// 100 pixels hold the Chinese lock texts; the English ones are wider and must not be cut, or the
// operator cannot read whether the antenna is locked.
int LockPaneWidth(const QLabel& pane) {
    // The pane gets the widest lock text plus two average characters, but at least 100 pixels. A
    // text 120 pixels wide with an average character of 7 gives 134; a text of 60 gives 74, and
    // the width stays 100.
    const QFontMetrics metrics = pane.fontMetrics();
    int width = kLockPaneWidth;
    for (const int id : kLockTexts) {
        width = std::max(
            width, metrics.horizontalAdvance(LoadedText(id)) + 2 * metrics.averageCharWidth());
    }
    return width;
}

// Holds a pane's label outside any layout. A label asks for a new layout with every new text, and
// inside the status bar's layout that would lay out the whole window again several times a second
// while reports come; here the label just takes the holder's place.
class PaneHolder : public QWidget {
public:
    // The size policy and width limits are copied once, here, so the label must be fully set up
    // before it is given to a holder; later changes to them do not reach the layout. The label
    // becomes the holder's child and is deleted with it.
    PaneHolder(QLabel* label, QWidget* parent) : QWidget(parent), label_(label) {
        label_->setParent(this);
        setSizePolicy(label_->sizePolicy());
        setMinimumWidth(label_->minimumWidth());
        setMaximumWidth(label_->maximumWidth());
    }
    // The hints are passed through, so that the status bar gives the holder the room the label
    // itself would ask for.
    QSize sizeHint() const override { return label_->sizeHint(); }
    QSize minimumSizeHint() const override { return label_->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // No layout manages the label, so without this it would keep its old size when the status
        // bar grows or shrinks.
        label_->setGeometry(rect());
    }

private:
    QLabel* label_;
};

QLabel* MakePane(Pane pane, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The pane's number serves both as its control id here and as the string id of its first text
    // below, so the two numberings must stay equal.
    SetControlId(label, static_cast<int>(pane));
    // Plain text keeps Qt from reading a text with angle brackets as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setText(LoadedText(static_cast<int>(pane)));
    return label;
}

}  // namespace

// The two callbacks in the initializer list are only stored there. OnDeviceLost needs linkKeeper_,
// which is created further down, so the link must not be opened before that. The model's clock
// looks at replay_ on each call, so it uses real time now and the replay's time once a replay
// exists.
CVelmoraDlg::CVelmoraDlg(const std::string& configPath, QWidget* parent,
                         std::optional<ReplayRequest> replay)
    : QWidget(parent),
      icon_(QStringLiteral(":/velmora/velmora.png")),
      serialOwner_(receiver_, [this](const std::string& lossStamp) { OnDeviceLost(lossStamp); }),
      maintenancePassword_(configPath),
      calibrationDialog_(std::make_unique<CSysCalibration>(*this, this)),
      tabControl_(std::make_unique<QTabBar>(this)),
      pageArea_(std::make_unique<QFrame>(this)),
      statusBar_(std::make_unique<QStatusBar>(this)),
      viewModel_(StringTable::Loaded().Text(str::kLocked),
                 [this] { return replay_ ? replay_->Now() : AntennaViewModel::Clock::now(); }) {
    // Kept for OpenFleetWindow, which reads the configuration only when the fleet window is first
    // opened.
    configPath_ = configPath;
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    setWindowIcon(icon_);

    // The antenna view opens with F2, from the window's context menu, or with the Status page's
    // button.
    antennaViewAction_ = new QAction(LoadedText(str::kAntennaView), this);
    antennaViewAction_->setShortcut(QKeySequence(Qt::Key_F2));
    antennaViewAction_->setShortcutContext(Qt::WindowShortcut);
    connect(antennaViewAction_, &QAction::triggered, this, &CVelmoraDlg::OpenAntennaView);
    addAction(antennaViewAction_);

    // The fleet window opens with F3 or from the window's context menu.
    fleetAction_ = new QAction(LoadedText(str::kFleetAction), this);
    fleetAction_->setShortcut(QKeySequence(Qt::Key_F3));
    fleetAction_->setShortcutContext(Qt::WindowShortcut);
    connect(fleetAction_, &QAction::triggered, this, &CVelmoraDlg::OpenFleetWindow);
    addAction(fleetAction_);

    // The About box is reached with F1 or from the window's context menu: Linux window managers
    // give a program no system menu of its own.
    aboutAction_ = new QAction(LoadedText(str::kAboutVelmora), this);
    aboutAction_->setShortcut(QKeySequence(Qt::Key_F1));
    aboutAction_->setShortcutContext(Qt::WindowShortcut);
    connect(aboutAction_, &QAction::triggered, this, &CVelmoraDlg::OnAbout);
    addAction(aboutAction_);
    // With this policy Qt builds the context menu from the actions added to the window, in the
    // order of the addAction calls above.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    SetControlId(tabControl_.get(), ctl::window::kTabControl);
    tabControl_->setAccessibleName(LoadedText(str::kPagesName));
    tabControl_->setDrawBase(false);
    tabControl_->setExpanding(false);
    // The first tab added makes QTabBar emit currentChanged. The signal is connected only after
    // the pages are in the stack, so it cannot switch pages that do not exist yet.
    for (const int text : kTabTexts) {
        tabControl_->addTab(LoadedText(text));
    }
    pageArea_->setFrameShape(QFrame::StyledPanel);
    pages_ = new QStackedLayout(pageArea_.get());

    // Each page but About gets this window as its host and may call it from its constructor.
    // linkKeeper_ is still null at this point, so a page must not open or close the link while it
    // is being created.
    statusPage_ = std::make_unique<Tabpage1>(*this, pageArea_.get());
    searchPage_ = std::make_unique<Tabpage2>(*this, pageArea_.get());
    manualPage_ = std::make_unique<Tabpage3>(*this, pageArea_.get());
    settingsPage_ = std::make_unique<Tabpage4>(*this, pageArea_.get());
    alarmPage_ = std::make_unique<Tabpage5>(*this, pageArea_.get());
    aboutPage_ = std::make_unique<About>(pageArea_.get());
    // Adding the pages in index order makes the stack's index, the tab's index and PageIndex the
    // same number, which OnTabSelChange relies on.
    for (int page = 0; page < kPageCount; ++page) {
        pages_->addWidget(Page(static_cast<PageIndex>(page)));
    }
    tabControl_->setCurrentIndex(0);
    pages_->setCurrentIndex(0);
    connect(tabControl_.get(), &QTabBar::currentChanged, this, &CVelmoraDlg::OnTabSelChange);

    // Connected before FillPortList, so that a signal raised by the first filling of the list also
    // arrives.
    connect(statusPage_.get(), &Tabpage1::PortsLeftOut, this, &CVelmoraDlg::LogPortsLeftOut);
    FillPortList();
    // The first hook reads lossStamp_ when it runs, not when it is created, and so sees the stamp
    // OnDeviceLost has just set. The second passes no stamp, so its line carries the current time.
    linkKeeper_ = std::make_unique<LinkKeeper>(
        serial_, serialOwner_,
        LinkKeeper::Hooks{[this] { LinkChanged(false, str::kLinkLost, kRed, lossStamp_); },
                          [this] { LinkChanged(true, str::kLinkRestored, kGreen); }});

    SetControlId(statusBar_.get(), ctl::window::kStatusBar);
    statusBar_->setAccessibleName(LoadedText(str::kStatusBarName));
    statusBar_->setMinimumHeight(kStatusBarMinimumHeight);
    statusBar_->setSizeGripEnabled(false);
    lockPane_ = MakePane(Pane::Lock, statusBar_.get());
    // Measured on the label in its place, and set before the PaneHolder below copies the limits.
    lockPane_->setFixedWidth(LockPaneWidth(*lockPane_));
    lockPane_->setAlignment(Qt::AlignCenter);
    lockPane_->setAccessibleDescription(LoadedText(str::kLockStateName));
    eventPane_ = MakePane(Pane::Event, statusBar_.get());
    eventPane_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long event line is cut at the pane's edge instead of widening the window.
    eventPane_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    eventPane_->setMinimumWidth(1);
    eventPane_->setAccessibleDescription(LoadedText(str::kLastEventName));
    statusBar_->addWidget(new PaneHolder(lockPane_, statusBar_.get()));
    // The stretch of 1 gives the event pane all the width that the fixed lock pane leaves over.
    statusBar_->addWidget(new PaneHolder(eventPane_, statusBar_.get()), 1);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(10, 10, 10, 4);
    content->setSpacing(0);
    content->addWidget(tabControl_.get());
    content->addWidget(pageArea_.get(), 1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(content, 1);
    window->addWidget(statusBar_.get());

    // What the operator reads comes first: the widgets, then the antenna view's model.
    display_ = std::make_unique<ConsoleDisplay>(static_cast<ConsoleWidgets&>(*this));
    // Listeners are registered once the pages and panes exist, because a report may touch them as
    // soon as it arrives.
    receiver_.AddListener(*display_);
    receiver_.AddListener(viewModel_);
    receiver_.Names().SetChangeListener([this] { ShowCatalogueSatellites(); });
    // The changes come as a bit mask, so one call can report several at once; only the position
    // bit matters to the window itself.
    viewModel_.SetChangeListener([this](unsigned changes) {
        // The view learns of the changes first, so that a new position redraws them at once.
        if (antennaView_) {
            antennaView_->OnModelChanged(changes);
        }
        if (changes & AntennaViewModel::kPositionChanged) {
            OnKnownPositionChange();
        }
    });
    connect(settingsPage_.get(), &Tabpage4::TypedLocationChanged, this,
            &CVelmoraDlg::OnKnownPositionChange);
    // Picks up a location the Settings page already holds. The Search page could not see it when
    // it was created, because settingsPage_ was still null. With no position at all this does
    // nothing.
    OnKnownPositionChange();
    StartRecordingOrReplay(configPath, std::move(replay));
}

void CVelmoraDlg::closeEvent(QCloseEvent* event) {
    // A window closed while a remote port connects ends the attempt now, not when it gives up.
    if (serial_.IsConnecting()) {
        // CloseLink also raises linkChoices_, so the OpenLink still waiting further up the stack
        // returns Cancelled instead of reporting a failed port.
        CloseLink();
    }
    QWidget::closeEvent(event);
}

// The sources stop first: the replay, then the receiver, then the port. The listeners are taken
// off because receiver_ is declared before viewModel_ and display_ and so outlives both. The child
// widgets held by unique_ptr are deleted before the QWidget base deletes its remaining children,
// so none is deleted twice.
CVelmoraDlg::~CVelmoraDlg() {
    replay_.reset();
    receiver_.Stop();
    serial_.Close();
    receiver_.Names().SetChangeListener({});
    receiver_.RemoveListener(viewModel_);
    receiver_.RemoveListener(*display_);
}

// Opens the port and starts its monitor; a failure at either step leaves the link closed. A lost
// port still being waited for is given up first, since the operator has now made a new choice.
LinkOpening CVelmoraDlg::OpenLink(unsigned portNumber, unsigned baudRate) {
    if (replay_) {
        ShowError(statusPage_.get(), str::kReplayOpensNoPort);
        return LinkOpening::Refused;
    }
    linkKeeper_->Cancel();
    // The number marks this attempt. If it is 5 and CloseLink runs while Open is still connecting,
    // linkChoices_ becomes 6, and the comparison below tells a cancelled open from a failed one.
    const unsigned choice = ++linkChoices_;
    // While a remote port connects, the window goes on and its close button ends the attempt.
    const bool remote = InstalledRemotePort(portNumber).has_value();
    if (remote) {
        statusPage_->ShowPortOpen(true);
    }
    if (!serial_.Open(&serialOwner_, portNumber, ConsoleLineSettings(baudRate))) {
        if (choice != linkChoices_) {
            // Returns without touching the Status page, whose state now belongs to the later open
            // or close.
            return LinkOpening::Cancelled;
        }
        if (remote) {
            statusPage_->ShowPortOpen(false);
        }
        return LinkOpening::PortFailed;
    }
    if (!serial_.StartMonitor()) {
        // A port that opened but cannot be monitored would deliver no reports, so it is closed
        // again and IsLinkOpen does not go on returning true.
        serial_.Close();
        if (remote) {
            statusPage_->ShowPortOpen(false);
        }
        return LinkOpening::MonitorFailed;
    }
    return LinkOpening::Opened;
}

void CVelmoraDlg::CloseLink() {
    // Raised before the port is closed, so that an OpenLink interrupted by this Close already
    // finds the new number.
    ++linkChoices_;
    linkKeeper_->Cancel();
    serial_.Close();
}

std::optional<unsigned> CVelmoraDlg::OpenPortNumber() const {
    // The port number counts only while the port is open; a closed port gives no number, whatever
    // was open last.
    if (!serial_.IsOpen()) {
        return std::nullopt;
    }
    return serial_.PortNumber();
}

bool CVelmoraDlg::IsLinkOpen() const {
    return serial_.IsOpen();
}

void CVelmoraDlg::WriteFrame(const CommandFrame& frame) {
    serial_.WriteToPort(frame.data(), frame.size());
}

bool CVelmoraDlg::IsReplaying() const {
    // replay_ is set at the very end of the constructor, so this returns false to a page that asks
    // while it is being created.
    return replay_ != nullptr;
}

// Creates either recording_ or replay_, and the other stays null. The rest of the class tells the
// two modes apart by asking whether replay_ is set.
void CVelmoraDlg::StartRecordingOrReplay(const std::string& configPath,
                                         std::optional<ReplayRequest> replay) {
    if (!replay) {
        recording_ =
            std::make_unique<ConsoleRecording>(configPath, [this](std::string line, Rgb colour) {
                receiver_.AddLogLine(std::move(line), colour);
            });
        // The tap is in place before the constructor returns, so the first session opened by the
        // operator is recorded from its start.
        serial_.SetTap(recording_->Tap());
        return;
    }
    replay_ = std::make_unique<ReplaySource>(
        std::move(*replay), receiver_,
        ReplaySource::Hooks{
            [this] { ShowReplayState(); },
            [this](const std::string& error) {
                const QString text =
                    LoadedText(str::kReplayFailed).arg(QString::fromStdString(error));
                ShowMessageText(this, text, LoadedText(str::kErrorCaption), MessageIcon::Error,
                                MessageButtons::Ok, str::kReplayFailed);
            }});
    // Everywhere in the console, the antenna view too; a text field takes its own blanks first.
    auto* pause = new QShortcut(QKeySequence(Qt::Key_Space), this);
    pause->setContext(Qt::ApplicationShortcut);
    connect(pause, &QShortcut::activated, this, [this] { replay_->TogglePause(); });
    ShowReplayState();
    // Queued, so that the replay starts from the event loop, after the constructor has returned.
    // With this window as the context, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { replay_->Start(); }, Qt::QueuedConnection);
}

void CVelmoraDlg::ShowReplayState() {
    const ReplayRequest& request = replay_->request();
    const QString speed = request.speed.asFastAsPossible
                              ? LoadedText(str::kReplayFullSpeed)
                              : QString::fromStdString(request.speed.Text());
    // All three values go in with a single arg call. With chained calls, a file name such as
    // run%2.log would have its %2 replaced by a later value.
    const QString playing =
        LoadedText(str::kReplayTitle)
            .arg(QString::fromUtf8(kWindowCaption),
                 QFileInfo(QFile::decodeName(request.path.c_str())).fileName(), speed);
    switch (replay_->state()) {
        case ReplaySource::State::Playing:
            setWindowTitle(playing);
            break;
        case ReplaySource::State::Paused:
            // The whole playing title is put into the paused text, so the file name and the speed
            // stay visible; the ended title is made the same way.
            setWindowTitle(LoadedText(str::kReplayPaused).arg(playing));
            break;
        case ReplaySource::State::Ended:
            setWindowTitle(LoadedText(str::kReplayEnded).arg(playing));
            break;
    }
}

SatelliteNames& CVelmoraDlg::Names() {
    return receiver_.Names();
}

SerialPort& CVelmoraDlg::Link() {
    // Opening or closing the port directly through this reference bypasses linkChoices_ and the
    // link keeper, which OpenLink and CloseLink keep in step.
    return serial_;
}

SerialPortOwner& CVelmoraDlg::LinkOwner() {
    return serialOwner_;
}

ConsoleReceiver& CVelmoraDlg::Receiver() {
    return receiver_;
}

ConsoleRecording* CVelmoraDlg::Recording() {
    return recording_.get();
}

ReplaySource* CVelmoraDlg::Replay() {
    return replay_.get();
}

SatelliteCatalogue& CVelmoraDlg::Catalogue() {
    return catalogue_;
}

void CVelmoraDlg::ReturnToStatus() {
    OnReturnToStatus();
}

void CVelmoraDlg::CatalogueChanged() {
    OnCatalogueChanged();
}

void CVelmoraDlg::RequestCalibration() {
    // Queued, so that the page that asks returns to the event loop before the modal dialog starts
    // its own loop.
    QMetaObject::invokeMethod(this, &CVelmoraDlg::OnOpenCalibration, Qt::QueuedConnection);
}

bool CVelmoraDlg::MaintenancePasswordSet() {
    return maintenancePassword_.IsSet();
}

// Translates the verdict into the pages' own type. A value with no case of its own ends as NotSet,
// never as Accepted.
PasswordVerdict CVelmoraDlg::CheckMaintenancePassword(const std::string& typed) {
    switch (maintenancePassword_.Verify(typed)) {
        case MaintenancePassword::Verdict::Accepted:
            return PasswordVerdict::Accepted;
        case MaintenancePassword::Verdict::Refused:
            return PasswordVerdict::Refused;
        case MaintenancePassword::Verdict::NotSet:
            break;
    }
    return PasswordVerdict::NotSet;
}

void CVelmoraDlg::OnOpenCalibration() {
    // The result is not needed: the dialog has sent its command, or nothing, when it returns.
    calibrationDialog_->exec();
}

std::optional<GroundPosition> CVelmoraDlg::KnownPosition() {
    return LocatePosition().first;
}

// A position reported by the antenna wins over a typed one, and the source is returned with it.
// With neither, the position is empty and the source is None.
std::pair<std::optional<GroundPosition>, PositionSource> CVelmoraDlg::LocatePosition() {
    if (const std::optional<GroundPosition> reported = viewModel_.ReportedPosition()) {
        return {reported, PositionSource::Reported};
    }
    // The Settings page is created after the Search page, which already asks.
    if (settingsPage_) {
        if (const std::optional<GroundPosition> typed = settingsPage_->TypedLocation()) {
            return {typed, PositionSource::Typed};
        }
    }
    return {std::nullopt, PositionSource::None};
}

void CVelmoraDlg::OnKnownPositionChange() {
    const auto [position, source] = LocatePosition();
    // Both parts are compared. If the antenna reports exactly the typed position, the coordinates
    // are equal but the source goes from Typed to Reported, and the followers are still told.
    if (position == knownPosition_ && source == knownSource_) {
        return;
    }
    // Stored before the followers are called, so that a nested call finds nothing new and returns.
    knownPosition_ = position;
    knownSource_ = source;
    searchPage_->OnKnownPositionChange();
    if (antennaView_) {
        antennaView_->SetKnownPosition(position, source);
    }
}

void CVelmoraDlg::OpenAntennaView() {
    if (!antennaView_) {
        // The view is created on first use and then kept. Changes that came earlier skipped the
        // null pointer, so the satellites and the position are handed over here; the pointer must
        // be set first, because ShowCatalogueSatellites does nothing without a view.
        antennaView_ = std::make_unique<AntennaView>(viewModel_, this);
        ShowCatalogueSatellites();
        antennaView_->SetKnownPosition(knownPosition_, knownSource_);
    }
    antennaView_->show();
    antennaView_->raise();
    antennaView_->activateWindow();
}

void CVelmoraDlg::OpenFleetWindow() {
    if (!fleetWindow_) {
        // The configuration is read on the first opening only; later openings show the same window
        // again.
        fleetWindow_ = FleetWindow::FromConfig(configPath_, this);
    }
    fleetWindow_->show();
    fleetWindow_->raise();
    fleetWindow_->activateWindow();
}

void CVelmoraDlg::ShowCatalogueSatellites() {
    if (antennaView_) {
        antennaView_->SetSatellites(CatalogueSatellites());
    }
}

std::vector<SkySatellite> CVelmoraDlg::CatalogueSatellites() {
    std::vector<SkySatellite> satellites;
    // The snapshot is held for the whole loop, so the list being walked stays the same one.
    const SatelliteNames::Snapshot names = receiver_.Names().Current();
    for (const std::string& name : *names) {
        // A satellite whose stored position is missing or cannot be read as a longitude is left
        // out, since the sky plot would have no place for it.
        if (const std::optional<double> longitude =
                ParseLongitudeText(catalogue_.ReadValue(name, kPositionKey))) {
            satellites.push_back({QString::fromStdString(name), *longitude});
        }
    }
    return satellites;
}

void CVelmoraDlg::OnTabSelChange(int index) {
    // QTabBar reports -1 when no tab is current. With six pages, 0 to 5 pass and anything else
    // leaves the shown page as it is.
    if (index < 0 || index >= kPageCount) {
        return;
    }
    pages_->setCurrentIndex(index);
}

void CVelmoraDlg::OnReturnToStatus() {
    pages_->setCurrentIndex(static_cast<int>(PageIndex::Status));
    // Selecting the tab here raises no change notification; the page switch is done above.
    const QSignalBlocker blocker(tabControl_.get());
    tabControl_->setCurrentIndex(0);
}

void CVelmoraDlg::OnCatalogueChanged() {
    searchPage_->ReloadLists();
    // A position may have changed under the same names.
    ShowCatalogueSatellites();
}

void CVelmoraDlg::OnAbout() {
    CAboutDlg box(this);
    box.exec();
}

// The products are added in the order of kProducts, so an index in the list is also an index in
// that table.
void CVelmoraDlg::FillPortList() {
    statusPage_->PortList().clear();
    statusPage_->RefillPortList();

    QComboBox& products = statusPage_->ProductList();
    products.clear();
    for (const Product& product : kProducts) {
        // The length is passed along with the characters, so the name need not end in a zero.
        products.addItem(
            QString::fromLatin1(product.name.data(), static_cast<qsizetype>(product.name.size())));
    }
    products.setCurrentIndex(0);
}

void CVelmoraDlg::OnDeviceLost(const std::string& lossStamp) {
    // The stamp is there only while the keeper handles the loss, for the hook that writes the red
    // line. It is cleared afterwards so that it cannot date a later line.
    lossStamp_ = lossStamp;
    linkKeeper_->OnDeviceLost();
    lossStamp_.clear();
}

bool CVelmoraDlg::IsWaitingForLostPort() const {
    return linkKeeper_->IsWaiting();
}

void CVelmoraDlg::LinkChanged(bool open, int logTextId, Rgb colour, const std::string& stamp) {
    statusPage_->ShowPortOpen(open);
    // The stamp and the text are joined with nothing between them, so any space has to come from
    // one of the two.
    receiver_.AddLogLine(
        (stamp.empty() ? LocalTimeStamp() : stamp) + StringTable::Loaded().Text(logTextId), colour);
}

void CVelmoraDlg::LogPortsLeftOut(const QStringList& lines) {
    for (const QString& line : lines) {
        receiver_.AddLogLine(LocalTimeStamp() + line.toStdString(), kRed);
    }
}

// Compares colour and text separately, so a report that changes only one of them costs only that
// update. The text is also remembered for PaneText.
void CVelmoraDlg::ShowPaneText(Pane pane, const QString& text, Rgb colour) {
    QLabel& label = PaneLabel(pane);
    const QColor shown(colour.red, colour.green, colour.blue);
    // An unchanged palette or text would still be laid out and drawn again.
    if (label.palette().color(QPalette::WindowText) != shown) {
        QPalette palette = label.palette();
        palette.setColor(QPalette::WindowText, shown);
        label.setPalette(palette);
    }
    if (label.text() != text) {
        label.setText(text);
    }
    (pane == Pane::Lock ? lockPaneText_ : eventPaneText_) = text;
}

const QString& CVelmoraDlg::PaneText(Pane pane) const {
    // Empty until ShowPaneText first runs for the pane, although the label already shows its
    // initial text from MakePane.
    return pane == Pane::Lock ? lockPaneText_ : eventPaneText_;
}

QLabel& CVelmoraDlg::PaneLabel(Pane pane) {
    return pane == Pane::Lock ? *lockPane_ : *eventPane_;
}

// The one place that maps an index to a page; the constructor fills the stack through it. A value
// outside the enumeration gives nullptr.
QWidget* CVelmoraDlg::Page(PageIndex index) const {
    switch (index) {
        case PageIndex::Status:
            return statusPage_.get();
        case PageIndex::Search:
            return searchPage_.get();
        case PageIndex::Manual:
            return manualPage_.get();
        case PageIndex::Settings:
            return settingsPage_.get();
        case PageIndex::AlarmLog:
            return alarmPage_.get();
        case PageIndex::About:
            return aboutPage_.get();
    }
    return nullptr;
}

// Private here, yet display_ can call it, because it holds the window as a ConsoleWidgets
// reference. The same goes for AlarmLog and MessageOwner.
QProgressBar& CVelmoraDlg::SignalBar() {
    return statusPage_->SignalBar();
}

CColorListBox& CVelmoraDlg::AlarmLog() {
    return alarmPage_->AlarmLog();
}

QWidget* CVelmoraDlg::MessageOwner() {
    return this;
}

Tabpage1& CVelmoraDlg::StatusPage() {
    return *statusPage_;
}

CSysCalibration& CVelmoraDlg::CalibrationDialog() {
    return *calibrationDialog_;
}

Tabpage5& CVelmoraDlg::AlarmPage() {
    return *alarmPage_;
}

QTabBar& CVelmoraDlg::TabControl() {
    return *tabControl_;
}

QAction& CVelmoraDlg::AboutAction() {
    return *aboutAction_;
}

QAction& CVelmoraDlg::AntennaViewAction() {
    return *antennaViewAction_;
}

const AntennaViewModel& CVelmoraDlg::ViewModel() const {
    return viewModel_;
}

QAction& CVelmoraDlg::FleetAction() {
    return *fleetAction_;
}

FleetWindow* CVelmoraDlg::Fleet() {
    return fleetWindow_.get();
}

AntennaView* CVelmoraDlg::View() {
    // Set once by OpenAntennaView and not replaced afterwards, so a caller has to check for null
    // only until the first opening.
    return antennaView_.get();
}

}  // namespace velmora
