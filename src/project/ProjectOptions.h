#pragma once
// The survey options a project file stores. The open project's options live in the acquisition
// layer's global options record, which the application reaches through IProjectOptions; a project
// collection keeps its own CProjectOptionsRecord.
#include <QString>
#include <cstdint>

struct SProjectOptions {
    QString name;
    QString description;
    QString surveyor;
    double gainTimeVariableGain = 0.0;
    double gainAcousticLoss = 0.0;
    int32_t colorPalette = 12;
    double underDredge = 0.0;
    double overDredge = 0.0;
    QString designMatrix;
    uint8_t swapDesignMatrix = 0;
};

class IProjectOptions {
public:
    virtual ~IProjectOptions() = default;
    virtual SProjectOptions GetProjectOptions() const = 0;
    virtual void SetProjectOptions(const SProjectOptions& options) = 0;
};

class CProjectOptionsRecord : public IProjectOptions {
public:
    SProjectOptions GetProjectOptions() const override { return options; }
    void SetProjectOptions(const SProjectOptions& o) override { options = o; }

    SProjectOptions options;
};
