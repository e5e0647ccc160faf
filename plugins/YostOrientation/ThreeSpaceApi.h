#pragma once
// The orientation sensor reached over a serial port with its binary command protocol: finding
// a sensor among the serial ports, opening it, sending commands and reading their answers.
// Devices are known by an id; kInvalidId marks a failed open.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

class CMFCSerial;

class CThreeSpaceApi {
public:
    static constexpr std::uint32_t kInvalidId = 0x800000;

    // Result codes of Command.
    enum Error : long {
        TSS_NO_ERROR = 0,
        TSS_ERROR_INVALID_ID = 1,
        TSS_ERROR_WRITE = 2,
        TSS_ERROR_NO_ANSWER = 3,
        TSS_ERROR_BAD_ANSWER = 4,
        TSS_ERROR_UNKNOWN_COMMAND = 5,
    };

    struct Found {
        QString portName;   // "COM<n>"
        QByteArray name;    // sensor name
    };

    CThreeSpaceApi();
    ~CThreeSpaceApi();
    CThreeSpaceApi(const CThreeSpaceApi&) = delete;
    CThreeSpaceApi& operator=(const CThreeSpaceApi&) = delete;

    // The sensors that answer on the given ports, in the order of the ports. A sensor is a
    // device that answers getTaredOrientationAsEulerAngles with three floats.
    QList<Found> FindSensors(const QList<int>& ports);

    // Opens the sensor on a port named "COM<n>"; its id or kInvalidId.
    std::uint32_t CreateDevice(const QString& portName, int baudRate);
    // Sends a command with its data and reads the answer it has (answer may be null for
    // commands without one). A result code.
    long Command(std::uint32_t id, std::uint8_t command, const QByteArray& data, QByteArray* answer);
    void CloseDevice(std::uint32_t id);
    static const char* ErrorName(long code);

    // How long an answer may take (milliseconds).
    int answerTimeoutMs = 300;

private:
    std::map<std::uint32_t, std::unique_ptr<CMFCSerial>> m_devices;
    std::uint32_t m_nextId = 1;
};

// The port number of a port name "COM<n>"; 0 when it is none.
int ComPortNumber(const QString& portName);
