/*
 * Shows the fleet in a window: a table of sites, a list of merged events and a status line.
 * Messages and connection changes arrive on the MQTT thread, which only stores them under lock_
 * and posts a request; the model and the widgets are touched on the GUI thread alone. Refresh then
 * takes everything stored, feeds it to the model and updates the three parts, so a burst of
 * messages costs one update per refresh period. A second timer calls Refresh when a site is due to
 * turn stale in silence.
 */
#include "app/fleet/FleetWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "pages/PageSupport.h"
#include "resources/StringIds.h"
#include "settings/ConfigFile.h"
#include "telemetry/Topics.h"

namespace velmora {
namespace {

// A title's place here is its column number, so the order has to match kSite, kStatus and the
// other column constants ShowRows writes to. The assertion below checks the count, not the order.
constexpr int kColumnTitles[] = {str::kFleetSite,      str::kFleetStatus,  str::kFleetLock,
                                 str::kFleetSatellite, str::kFleetAzimuth, str::kFleetElevation,
                                 str::kFleetSignal};
static_assert(std::size(kColumnTitles) == FleetWindow::kColumns);

// How many merged event lines the list keeps; older ones scroll out.
constexpr int kMaxEventLines = 2000;

QColor ToColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

const QColor kAttention(200, 0, 0);
const QColor kWarning(190, 110, 0);
const QColor kFine(0, 130, 0);
const QColor kLockedColour(0, 0, 255);

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// A field missing from a state shows as a dash, while a site without a state at all gets empty
// cells.
QString FieldText(const SiteSnapshot& state, AntennaField field) {
    const std::string* text = state.Field(field);
    return text == nullptr ? QStringLiteral("–") : Text(*text);
}

// "12.5 / 13.0": the current angle against its target.
QString AgainstTarget(const std::optional<SiteSnapshot>& state, AntennaField current,
                      AntennaField target) {
    // With a state that has the current angle but no target, the result reads "12.5 / –".
    if (!state) {
        return {};
    }
    return FieldText(*state, current) + QStringLiteral(" / ") + FieldText(*state, target);
}

}  // namespace

// Returns a window even when the settings or the password file cannot be used: the error text then
// goes to the constructor, which shows it in the status line and makes no client.
std::unique_ptr<FleetWindow> FleetWindow::FromConfig(const std::string& configPath, QWidget* parent,
                                                     Clock clock) {
    const ConfigFile::Loaded loaded = ConfigFile::Load(configPath);
    std::string error;
    std::optional<BrokerSettings> broker = ReadBrokerSettings(loaded.file.Find("fleet"), error);
    std::string password;
    if (broker && !broker->passwordFile.empty()) {
        std::optional<std::string> read = ReadPasswordFile(broker->passwordFile, error);
        if (!read) {
            // Dropping the broker sends an unreadable password file down the same path as bad
            // settings, so the configuration path is put before either error in one place.
            broker.reset();
        } else {
            password = std::move(*read);
        }
    }
    if (!broker) {
        error = configPath + ": " + error;
    }
    // The constructor takes any non-empty error as a reason not to connect, so it gets an empty
    // string whenever the broker settings are usable.
    return std::make_unique<FleetWindow>(broker.value_or(BrokerSettings{}), std::move(password),
                                         broker ? std::string() : error, parent, std::move(clock));
}

FleetWindow::FleetWindow(const BrokerSettings& broker, std::string password, std::string error,
                         QWidget* parent, Clock clock)
    : QWidget(parent, Qt::Window),
      clock_(clock ? std::move(clock) : [] { return FleetModel::SteadyClock::now(); }),
      brokerAddress_(broker.Address()) {
    setWindowTitle(LoadedText(str::kFleetWindow));
    setAccessibleName(LoadedText(str::kFleetWindow));

    table_ = new QTableWidget(0, kColumns, this);
    table_->setAccessibleName(LoadedText(str::kFleetSites));
    QStringList titles;
    for (const int id : kColumnTitles) {
        titles << LoadedText(id);
    }
    table_->setHorizontalHeaderLabels(titles);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    // Fitted to the texts by ShowRows, at most once a refresh.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->resizeColumnsToContents();  // the titles, before any row

    auto* eventsTitle = new QLabel(LoadedText(str::kFleetEvents), this);
    events_ = new QListWidget(this);
    events_->setAccessibleName(LoadedText(str::kFleetEvents));
    events_->setUniformItemSizes(true);
    eventsTitle->setBuddy(events_);
    auto* eventsBox = new QWidget(this);
    auto* eventsLayout = new QVBoxLayout(eventsBox);
    eventsLayout->setContentsMargins(0, 0, 0, 0);
    eventsLayout->addWidget(eventsTitle);
    eventsLayout->addWidget(events_);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(table_);
    splitter->addWidget(eventsBox);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    statusLine_ = new QLabel(this);
    // Connection reasons and error texts may contain characters such as "<", which the label's
    // default format could take for rich text.
    statusLine_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(statusLine_);
    resize(900, 600);

    // Single shot: the first message starts the period and later ones join it, so the table
    // follows at most one period behind and the timer rests when nothing comes.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshPeriod);
    connect(&refreshTimer_, &QTimer::timeout, this, &FleetWindow::Refresh);
    staleTimer_.setSingleShot(true);
    connect(&staleTimer_, &QTimer::timeout, this, &FleetWindow::Refresh);

    if (!error.empty()) {
        // client_ stays null on this path, which the destructor allows for; the Refresh call puts
        // the error into the status line.
        connectionText_ = LoadedText(str::kFleetCannotConnect).arg(Text(error)).toStdString();
        Refresh();
        return;
    }
    // Set before the client starts, because from then on OnConnection may write this text from the
    // MQTT thread, and a later assignment here could overwrite newer news.
    connectionText_ = LoadedText(str::kFleetBrokerDisconnected)
                          .arg(Text(brokerAddress_), QString())
                          .toStdString();
    MqttClient::Options options;
    options.broker = broker;
    options.password = std::move(password);
    MqttClient::Hooks hooks;
    hooks.message = [this](const std::string& topic, std::string_view payload, bool retained) {
        OnMessage(topic, payload, retained);
    };
    hooks.connection = [this](bool up, const std::string& reason) { OnConnection(up, reason); };
    client_ = std::make_unique<MqttClient>(std::move(options), std::move(hooks));
    for (const SiteTopic kind : {SiteTopic::State, SiteTopic::Availability, SiteTopic::Event}) {
        client_->Subscribe(EverySite(kind), 1);
    }
    std::string startError;
    if (!client_->Start(startError)) {
        connectionText_ = LoadedText(str::kFleetCannotConnect).arg(Text(startError)).toStdString();
        // Without a client the destructor has nothing to stop; the Refresh below still shows the
        // reason.
        client_.reset();
    }
    Refresh();
}

FleetWindow::~FleetWindow() {
    // The client's hooks capture this window, so it is stopped here, while the lock, the pending
    // messages and the timers they use still exist.
    if (client_) {
        client_->Stop();
    }
}

void FleetWindow::OnMessage(const std::string& topic, std::string_view payload, bool retained) {
    {
        std::lock_guard guard(lock_);
        // The payload is only a view during the hook, so it is copied for Refresh, which reads it
        // later on the GUI thread.
        pending_.push_back(Pending{topic, std::string(payload), retained});
    }
    ScheduleRefresh();
}

void FleetWindow::OnConnection(bool up, const std::string& reason) {
    {
        std::lock_guard guard(lock_);
        connected_ = up;
        connectionText_ =
            (up ? LoadedText(str::kFleetBrokerConnected).arg(Text(brokerAddress_))
                : LoadedText(str::kFleetBrokerDisconnected).arg(Text(brokerAddress_), Text(reason)))
                .toStdString();
    }
    ScheduleRefresh();
}

// MQTT thread: one posted call starts the refresh timer on the GUI thread, however many
// messages come meanwhile.
void FleetWindow::ScheduleRefresh() {
    // True means a start is already posted or the timer is running, and the Refresh to come will
    // take what was just stored.
    if (refreshPosted_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A Refresh from the stale timer clears refreshPosted_ while this timer may still run.
            // Starting it again would push the waiting refresh back.
            if (!refreshTimer_.isActive()) {
                refreshTimer_.start();
            }
        },
        Qt::QueuedConnection);
}

void FleetWindow::Refresh() {
    // Cleared before the messages are taken: one that arrives after the swap then posts a new
    // refresh. Cleared afterwards, such a message could wait until something else caused a
    // refresh.
    refreshPosted_ = false;
    std::vector<Pending> taken;
    {
        std::lock_guard guard(lock_);
        // Swapping keeps the lock short, so the MQTT thread does not wait while the model and the
        // widgets are updated.
        taken.swap(pending_);
    }
    // All messages of the batch and the three displays use this one moment, so the rows, the
    // attention count and the stale timer agree with each other. A live state's age therefore
    // counts from the refresh that took it, not from its arrival.
    const auto now = clock_();
    const auto wallNow = FleetModel::SystemClock::now();
    for (const Pending& message : taken) {
        model_.OnMessage(message.topic, message.payload, message.retained, now, wallNow);
    }
    ShowRows(now);
    ShowEvents();
    ShowStatusLine(now);
    ScheduleStaleCheck(now);
}

void FleetWindow::ShowRows(FleetModel::SteadyClock::time_point now) {
    // The order can change at any refresh, so a table row is not tied to a site; shownRows_
    // remembers which site each row last showed.
    const std::vector<const FleetModel::Site*> rows = model_.Rows(now);
    const int count = static_cast<int>(rows.size());
    if (table_->rowCount() != count) {
        table_->setRowCount(count);
    }
    shownRows_.resize(rows.size());
    std::array<bool, kColumns> widened{};
    for (int row = 0; row < count; ++row) {
        const FleetModel::Site& site = *rows[static_cast<std::size_t>(row)];
        const FleetModel::Status status = model_.StatusOf(site, now);
        ShownRow& shown = shownRows_[static_cast<std::size_t>(row)];
        // The status is compared beside the revision because a site turns stale without its
        // revision changing. The site is compared because a row may now belong to another one,
        // whose revision could happen to be equal.
        if (shown.site == &site && shown.revision == site.revision && shown.status == status) {
            continue;
        }
        shown = ShownRow{&site, site.revision, status};
        // Every change of a cell costs the view a repaint of it, so only real changes are made.
        const auto set = [&](int column, const QString& text, const QColor& colour = QColor()) {
            QTableWidgetItem* item = table_->item(row, column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                table_->setItem(row, column, item);
            }
            if (item->text() != text) {
                item->setText(text);
                widened[static_cast<std::size_t>(column)] = true;
            }
            // Without a colour the default brush is set, which clears the colour left by a site
            // that held this row before.
            const QBrush brush = colour.isValid() ? QBrush(colour) : QBrush();
            if (item->foreground() != brush) {
                item->setForeground(brush);
            }
        };
        set(kSite, Text(site.name));
        switch (status) {
            case FleetModel::Status::Online:
                set(kStatus, LoadedText(str::kFleetOnline), kFine);
                break;
            case FleetModel::Status::Stale:
                set(kStatus, LoadedText(str::kFleetStale), kWarning);
                break;
            case FleetModel::Status::LinkLost:
                set(kStatus, LoadedText(str::kFleetLinkLost), kAttention);
                break;
            case FleetModel::Status::Offline:
                set(kStatus, LoadedText(str::kFleetOffline), kAttention);
                break;
            case FleetModel::Status::Unknown:
                set(kStatus, LoadedText(str::kFleetUnknown), kWarning);
                break;
        }
        const std::optional<SiteSnapshot>& state = site.state;
        // A state that does not report the lock leaves the cell blank rather than "unlocked",
        // though the model still ranks such a site as needing attention.
        if (state && state->locked) {
            set(kLock, LoadedText(*state->locked ? str::kFleetLocked : str::kFleetUnlocked),
                *state->locked ? kLockedColour : kAttention);
        } else {
            set(kLock, QString());
        }
        set(kSatellite, state ? FieldText(*state, AntennaField::SatelliteName) : QString());
        set(kAzimuth,
            AgainstTarget(state, AntennaField::CurrentAzimuth, AntennaField::TargetAzimuth));
        set(kElevation,
            AgainstTarget(state, AntennaField::CurrentElevation, AntennaField::TargetElevation));
        set(kSignal, state ? FieldText(*state, AntennaField::SignalLevel) : QString());
    }
    // The columns fit their texts, measured once a refresh and only where a text changed (a
    // header that fits itself measures every cell at each change of any one). The last column
    // takes the rest of the width.
    for (int column = 0; column < kColumns - 1; ++column) {
        if (widened[static_cast<std::size_t>(column)]) {
            table_->resizeColumnToContents(column);
        }
    }
}

void FleetWindow::ShowEvents() {
    const std::uint64_t appended = model_.EventsAppended();
    const std::deque<FleetModel::Event>& events = model_.Events();
    // The model may have dropped events since the last refresh: with 10020 appended, 4990 shown
    // and 5000 kept, 5030 are new but only 5000 can still be read. The cap keeps the iterator
    // below from starting before the first event.
    const std::uint64_t fresh = std::min<std::uint64_t>(appended - eventsShown_, events.size());
    eventsShown_ = appended;
    if (fresh == 0) {
        // Leaving here also spares the scrolling below, so the operator's place in the list is
        // kept until a new event comes.
        return;
    }
    // Lines that would scroll out within this batch are never made; the oldest lines go in one
    // removal.
    const int adding = static_cast<int>(std::min<std::uint64_t>(fresh, kMaxEventLines));
    // With 1990 lines shown and 30 to add, the 20 oldest go. Since `adding` is at most
    // kMaxEventLines, the excess never exceeds the lines present.
    const int excess = events_->count() + adding - kMaxEventLines;
    if (excess > 0) {
        events_->model()->removeRows(0, excess);
    }
    for (auto it = events.end() - adding; it != events.end(); ++it) {
        auto* item = new QListWidgetItem(
            QStringLiteral("[%1] %2").arg(Text(it->site), Text(it->event.text)));
        item->setForeground(ToColor(it->event.colour));
        events_->addItem(item);
    }
    events_->scrollToBottom();
}

void FleetWindow::ShowStatusLine(FleetModel::SteadyClock::time_point now) {
    std::string connection;
    {
        std::lock_guard guard(lock_);
        // Copied under the lock because OnConnection may replace it on the MQTT thread; the label
        // is then set without holding the lock.
        connection = connectionText_;
    }
    statusLine_->setText(LoadedText(str::kFleetStatusLine)
                             .arg(model_.SiteCount())
                             .arg(model_.AttentionCount(now))
                             .arg(model_.BadPayloads()) +
                         QStringLiteral(" · ") + Text(connection));
}

void FleetWindow::ScheduleStaleCheck(FleetModel::SteadyClock::time_point now) {
    const std::optional<FleetModel::SteadyClock::time_point> next = model_.NextStaleChange(now);
    if (!next) {
        // With no online site, time alone changes no status; the next message leads to a Refresh,
        // which comes back here.
        staleTimer_.stop();
        return;
    }
    // Rounded up, since firing early would find the site still online: 1200.4 ms left becomes 1201
    // ms. Starting the timer replaces its earlier deadline, so it follows the site that is due
    // first.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
    staleTimer_.start(static_cast<int>(std::max<std::int64_t>(left.count(), 1)));
}

}  // namespace velmora
