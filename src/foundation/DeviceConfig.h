#pragma once
// Settings of one configured device, as stored in config.xml and handed to the device's plug-in.
#include <QString>
#include <cstdint>

class CPlugin;

class CDeviceConfig {
public:
    CDeviceConfig() = default;

    // Copies the settings (the eleven numbers and the three strings); the host's run-time
    // state (typeMask, lastDataTick, plugin) stays as it is.
    void CopyFrom(const CDeviceConfig& other)
    {
        id = other.id;
        connection = other.connection;
        serialPort = other.serialPort;
        serialSpeed = other.serialSpeed;
        serialFormat = other.serialFormat;
        socketType = other.socketType;
        socketPortLocal = other.socketPortLocal;
        socketPortRemote = other.socketPortRemote;
        protocol = other.protocol;
        latency = other.latency;
        serialTimeout = other.serialTimeout;
        hostName = other.hostName;
        advancedOptions = other.advancedOptions;
        pluginName = other.pluginName;
    }

    std::int32_t id = 0;                 // device number; its low byte travels in every record
    std::int32_t connection = 0;         // 0 serial link, 1 network link
    std::int32_t serialPort = 0;         // COM port number
    std::int32_t serialSpeed = 9600;     // bits per second
    std::int32_t serialFormat = 0;       // 0 N-8-1, 1 E-7-1, 2 N-8-2, 3 E-7-2, 4 E-8-1, 5 O-7-1
    std::int32_t socketType = 0;         // 0 TCP, 1 UDP
    std::int32_t socketPortLocal = 0;
    std::int32_t socketPortRemote = 0;
    std::int32_t protocol = 0;           // protocol variant, meaning defined by each plug-in
    std::int32_t latency = 0;            // milliseconds added to every record's time
    std::int32_t serialTimeout = 2000;   // milliseconds

    // Run-time state kept by the plug-in host; never stored in config.xml.
    std::uint32_t typeMask = 0;          // capability bits from get_Type
    std::uint64_t lastDataTick = 0;      // tick count of the last record of this device
    CPlugin* plugin = nullptr;           // running plug-in, not owned

    QString hostName;                    // host of a network link
    QString advancedOptions;             // "key=value" pairs separated by ";"
    QString pluginName;                  // name of the plug-in that drives the device

    bool operator==(const CDeviceConfig&) const = default;
};
