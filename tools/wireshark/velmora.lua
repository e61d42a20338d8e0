-- Wireshark dissector for the Velmora antenna controller's serial link, as the Velmora console
-- records it: pcapng of link type 250 (RTAC serial), one packet per 16-byte status block
-- received, per command frame sent, per run of received bytes outside a block and per status
-- change. It shows the frames' fields after Wireshark's own RTAC serial header.
--
-- Enable it for one run:    tshark -X lua_script:/usr/share/velmora/wireshark/velmora.lua -r FILE
-- or for good, in Wireshark too: ln -s /usr/share/velmora/wireshark/velmora.lua \
--                                      ~/.local/lib/wireshark/plugins/
-- Display filters: velmora, velmora.report.type == 19, velmora.checksum.valid == 0, ...

local velmora = Proto("velmora", "Velmora antenna link")

local STATUS_FRAME_SIZE = 16
local RTAC_HEADER_SIZE = 12
local EVENT_STATUS_CHANGE, EVENT_SENT, EVENT_RECEIVED, EVENT_LOST = 0, 1, 2, 5

local report_types = {
    [10] = "SatelliteNumber", [11] = "OrbitPosition", [12] = "PolarizationMode",
    [13] = "BeaconFrequency", [14] = "Longitude", [15] = "Latitude", [16] = "TargetAzimuth",
    [17] = "TargetElevation", [18] = "TargetPolarization", [19] = "CurrentAzimuth",
    [20] = "CurrentElevation", [21] = "CurrentPolarization", [22] = "SignalLevel",
    [23] = "LockState", [24] = "InclinometerLink", [25] = "BeaconReceiverLink", [26] = "GpsFix",
    [27] = "CompassLink", [28] = "CompassPitch", [29] = "InclinometerPitch", [30] = "CompassRoll",
    [31] = "BeaconFrequencyFault", [33] = "AzimuthCompensation", [36] = "ElevationCompensation",
    [38] = "PolarizationCompensation", [39] = "CommandEvent", [40] = "CompassHeading",
    [41] = "WorkingState", [48] = "CompassMode",
}

local command_codes = {
    [0x81] = "SearchTarget", [0x82] = "Stop", [0x83] = "Stow", [0x84] = "AzimuthCw",
    [0x85] = "AzimuthCcw", [0x86] = "ElevationUp", [0x87] = "ElevationDown",
    [0x88] = "PolarizationCw", [0x89] = "PolarizationCcw", [0x90] = "SetLocation",
    [0x91] = "SetAzimuthOffset", [0x92] = "SetElevationOffset", [0x93] = "SetPolarizationOffset",
    [0x94] = "CompassCalStart", [0x95] = "CompassCalEnd", [0x97] = "AutoSearch",
    [0x98] = "CompassEnable", [0x99] = "CompassDisable",
}
-- LEN of each command by its payload: no data, manual move, location, compensation, search.
local command_lengths = {
    [0x81] = 28, [0x82] = 2, [0x83] = 2, [0x84] = 9, [0x85] = 9, [0x86] = 9, [0x87] = 9,
    [0x88] = 9, [0x89] = 9, [0x90] = 14, [0x91] = 7, [0x92] = 7, [0x93] = 7, [0x94] = 2,
    [0x95] = 2, [0x97] = 2, [0x98] = 2, [0x99] = 2,
}

-- The code byte's meaning, by report type.
local lock_codes = { [1] = "Unlocked", [2] = "SearchFailed", [3] = "Locked", [4] = "HardwareError" }
local link_codes = { [0] = "Normal", [1] = "Failure" }
local beacon_fault_codes = { [1] = "SettingFailed", [3] = "InvalidFrequency" }
local compass_mode_codes = { [1] = "Enabled", [2] = "Disabled" }
local event_codes = {
    [2] = "AutoSearchReceived", [3] = "StopReceived", [4] = "StowReceived",
    [5] = "AzimuthCwReceived", [6] = "AzimuthCcwReceived", [7] = "ElevationUpReceived",
    [8] = "ElevationDownReceived", [9] = "PolarizationCwReceived",
    [10] = "PolarizationCcwReceived", [11] = "ChecksumError", [12] = "SetLocationReceived",
    [13] = "SetAzimuthOffsetReceived", [14] = "SetElevationOffsetReceived",
    [15] = "SetPolarizationOffsetReceived", [16] = "OutOfRangeCw", [17] = "OutOfRangeCcw",
    [18] = "CompassCalStartReceived", [19] = "CompassCalEndReceived",
    [20] = "SearchTargetReceived", [21] = "CompassCalibrationPrompt", [22] = "CompassCalibrated",
    [23] = "CompassEnabled", [24] = "CompassDisabled",
}
local working_states = {
    [0] = "Idle", [1] = "ElevationTo45", [2] = "PolarizationToTheory", [3] = "ElevationToTheory",
    [4] = "CoarseAzimuthInit", [5] = "CoarseAzimuthSearch", [6] = "CoarseAdjustElevation",
    [7] = "CoarseAzimuthDone", [8] = "CoarseElevationInit", [9] = "CoarseElevationSearch",
    [10] = "CoarseElevationDone", [11] = "FineAzimuthInit", [12] = "FineAzimuthSearch",
    [13] = "FineAzimuthDone", [14] = "FineElevationInit", [15] = "FineElevationSearch",
    [16] = "FineElevationDone", [17] = "ManualAzimuthCcw", [18] = "ManualAzimuthCw",
    [19] = "ManualElevationUp", [20] = "ManualElevationDown", [21] = "ManualPolarizationCcw",
    [22] = "ManualPolarizationCw", [23] = "HomingPolarization", [24] = "HomingAzimuth",
    [25] = "HomingElevation", [26] = "AzimuthZeroCompensation",
    [27] = "ElevationZeroCompensation", [28] = "PolarizationZeroCompensation", [29] = "Locked",
    [30] = "TrackingAgc", [31] = "IndirectAzimuth", [32] = "IndirectElevation",
    [33] = "IndirectPolarization",
}

-- How each report type is read: the value text at 7 of some length ("angle" without leading
-- blanks), or a code at 7 (8 for the working state) with the names of its values.
local VALUE, ANGLE, CODE = 1, 2, 3
local report_layout = {
    [10] = { CODE, 7 }, [11] = { VALUE, 7, 7 }, [12] = { VALUE, 7, 1 }, [13] = { VALUE, 7, 8 },
    [14] = { VALUE, 7, 7 }, [15] = { VALUE, 7, 7 }, [23] = { CODE, 7, lock_codes },
    [24] = { CODE, 7, link_codes }, [25] = { CODE, 7, link_codes }, [26] = { CODE, 7, link_codes },
    [27] = { CODE, 7, link_codes }, [31] = { CODE, 7, beacon_fault_codes },
    [39] = { CODE, 7, event_codes }, [41] = { CODE, 8, working_states },
    [48] = { CODE, 7, compass_mode_codes },
}
for _, type in ipairs({ 16, 17, 18, 19, 20, 21, 22, 28, 29, 30, 33, 36, 38, 40 }) do
    report_layout[type] = { ANGLE, 7, 6 }
end

local f = {
    kind = ProtoField.string("velmora.kind", "Kind"),
    status = ProtoField.string("velmora.status", "Status change"),
    lost = ProtoField.string("velmora.lost", "Events not recorded"),
    noise = ProtoField.bytes("velmora.noise", "Received outside a block"),
    header = ProtoField.string("velmora.header", "Header"),
    valid = ProtoField.bool("velmora.valid", "Valid"),
    report_type = ProtoField.uint8("velmora.report.type", "Report type", base.DEC, report_types),
    report_data = ProtoField.bytes("velmora.report.data", "Data"),
    report_value = ProtoField.string("velmora.report.value", "Value"),
    report_code = ProtoField.uint8("velmora.report.code", "Code", base.DEC),
    report_code_name = ProtoField.string("velmora.report.code_name", "Meaning"),
    report_rotation = ProtoField.string("velmora.report.rotation", "Rotation needed (degrees)"),
    command_length = ProtoField.uint8("velmora.command.length", "Length (LEN)", base.DEC),
    command_code = ProtoField.uint8("velmora.command.code", "Command", base.HEX, command_codes),
    command_payload = ProtoField.bytes("velmora.command.payload", "Payload"),
    field = ProtoField.string("velmora.command.field", "Field"),
    checksum = ProtoField.uint8("velmora.checksum", "Checksum", base.HEX),
    checksum_valid = ProtoField.bool("velmora.checksum.valid", "Checksum valid"),
}
velmora.fields = f

local expert_bad_checksum = ProtoExpert.new("velmora.checksum.bad", "Checksum wrong",
    expert.group.CHECKSUM, expert.severity.WARN)
local expert_bad_length = ProtoExpert.new("velmora.command.bad_length",
    "Length does not fit the command", expert.group.MALFORMED, expert.severity.WARN)
velmora.experts = { expert_bad_checksum, expert_bad_length }

local rtac_event = Field.new("rtacser.eventtype")

-- The frame's text: its bytes up to the first zero byte, as the console reads its fields.
local function frame_text(bytes)
    local zero = bytes:find("\0", 1, true)
    return zero and bytes:sub(1, zero - 1) or bytes
end

local function sum(range)
    local total = 0
    for i = 0, range:len() - 1 do
        total = total + range(i, 1):uint()
    end
    return total % 256
end

local function dissect_status_frame(frame, pinfo, tree)
    local bytes = frame:raw()
    local text = frame_text(bytes)
    local type = frame(6, 1):uint()
    local checksum_ok = frame(15, 1):uint() == sum(frame(0, 15))
    tree:add(f.kind, "status report")
    tree:add(f.header, frame(0, 6))
    tree:add(f.valid, checksum_ok and text:find("#tavix", 1, true) ~= nil)
    tree:add(f.report_type, frame(6, 1))
    tree:add(f.report_data, frame(7, 8))
    local layout = report_layout[type]
    local summary = report_types[type] or ("type " .. type .. " (not in use)")
    if layout then
        local kind, at = layout[1], layout[2]
        if kind == CODE then
            local code = frame(at, 1)
            tree:add(f.report_code, code)
            local name = layout[3] and layout[3][code:uint()]
            if name then
                tree:add(f.report_code_name, code, name)
                summary = summary .. " " .. name
            else
                summary = summary .. " " .. code:uint()
            end
            if type == 39 and (code:uint() == 16 or code:uint() == 17) then
                tree:add(f.report_rotation, frame(8, 3), text:sub(9, 11))
            end
        else
            local value = text:sub(at + 1, at + layout[3])
            if kind == ANGLE then
                value = value:gsub("^[ \t\n\v\f\r]+", "")
            end
            tree:add(f.report_value, frame(at, layout[3]), value)
            summary = summary .. " " .. value
        end
    end
    tree:add(f.checksum, frame(15, 1))
    local item = tree:add(f.checksum_valid, frame(15, 1), checksum_ok)
    if not checksum_ok then
        item:add_proto_expert_info(expert_bad_checksum)
        summary = summary .. " [checksum wrong]"
    end
    return summary
end

local function add_text_field(tree, payload, at, size, label)
    if at + size <= payload:len() then
        tree:add(f.field, payload(at, size), label .. ": " .. payload(at, size):raw())
    end
end

-- The payload's fields, as the console's builders write them.
local function dissect_command_payload(code, payload, tree)
    if code == 0x81 then
        local function satellite(at, label)
            if at < payload:len() then
                local number = payload(at, 1):uint()
                tree:add(f.field, payload(at, 1),
                    label .. ": " .. (number == 0xFF and "none" or tostring(number)))
            end
        end
        satellite(0, "Source satellite")
        add_text_field(tree, payload, 1, 7, "Source position")
        add_text_field(tree, payload, 8, 1, "Source polarization")
        add_text_field(tree, payload, 9, 8, "Beacon frequency")
        if payload:len() > 17 then
            local mode = payload(17, 1):uint()
            tree:add(f.field, payload(17, 1), "Search mode: " ..
                (mode == 1 and "direct" or mode == 2 and "indirect" or tostring(mode)))
        end
        satellite(18, "Target satellite")
        add_text_field(tree, payload, 19, 7, "Target position")
        add_text_field(tree, payload, 26, 1, "Target polarization")
    elseif code >= 0x84 and code <= 0x89 then
        add_text_field(tree, payload, 0, 4, "Step angle")
    elseif code == 0x90 then
        add_text_field(tree, payload, 0, 7, "Longitude")
        add_text_field(tree, payload, 7, 6, "Latitude")
    elseif code >= 0x91 and code <= 0x93 then
        add_text_field(tree, payload, 0, 6, "Compensation angle")
    end
end

local function dissect_command(frame, pinfo, tree)
    tree:add(f.kind, "command")
    tree:add(f.header, frame(0, 6))
    local size = frame:len()
    if size < 8 then
        return "command cut short"
    end
    local length = frame(6, 1):uint()
    local code = frame(7, 1):uint()
    local length_item = tree:add(f.command_length, frame(6, 1))
    tree:add(f.command_code, frame(7, 1))
    local summary = command_codes[code] or string.format("0x%02x (not a command)", code)
    local whole = size == length + 8 and command_lengths[code] == length
    if not whole then
        length_item:add_proto_expert_info(expert_bad_length)
        summary = summary .. " [length wrong]"
    end
    local payload_size = math.min(length - 1, size - 9)
    if payload_size > 0 then
        local payload = frame(8, payload_size)
        local payload_tree = tree:add(f.command_payload, payload)
        dissect_command_payload(code, payload, payload_tree)
    end
    if size >= 9 then
        local checksum = frame(size - 1, 1)
        local checksum_ok = checksum:uint() == sum(frame(6, size - 7))
        tree:add(f.checksum, checksum)
        local item = tree:add(f.checksum_valid, checksum, checksum_ok)
        if not checksum_ok then
            item:add_proto_expert_info(expert_bad_checksum)
            summary = summary .. " [checksum wrong]"
        end
        tree:add(f.valid, whole and checksum_ok and frame(0, 6):raw() == "$tavix")
    end
    return summary
end

-- Runs after the RTAC serial dissector, on every packet of link type 250.
function velmora.dissector(tvb, pinfo, root)
    local event = rtac_event()
    if event == nil or tvb:len() < RTAC_HEADER_SIZE then
        return
    end
    local size = tvb:len() - RTAC_HEADER_SIZE
    local data = size > 0 and tvb(RTAC_HEADER_SIZE, size) or nil
    local tree = root:add(velmora, data or tvb(0, RTAC_HEADER_SIZE))
    local summary
    local type = event.value
    if type == EVENT_STATUS_CHANGE and data then
        tree:add(f.kind, "status change")
        tree:add(f.status, data)
        summary = "Status: " .. data:raw()
    elseif type == EVENT_LOST and data then
        tree:add(f.kind, "events lost")
        tree:add(f.lost, data)
        summary = "Not recorded: " .. data:raw()
    elseif type == EVENT_SENT and data and data(0, 1):uint() == 0x24 then
        summary = "Sent " .. dissect_command(data, pinfo, tree)
    elseif type == EVENT_RECEIVED and data and size == STATUS_FRAME_SIZE and
        data(0, 1):uint() == 0x23 then
        summary = "Report " .. dissect_status_frame(data, pinfo, tree)
    elseif data then
        tree:add(f.kind, type == EVENT_RECEIVED and "noise" or "bytes")
        tree:add(f.noise, data)
        summary = (type == EVENT_RECEIVED and "Received outside a block: " or "Bytes: ") ..
            size .. " bytes"
    else
        return
    end
    pinfo.cols.protocol = "VELMORA"
    pinfo.cols.info = summary
end

register_postdissector(velmora)
