#include "audio/basStream.h"

#include <QDir>

#include "platform/sound/SoundService.h"

namespace kestrin {

basStream::basStream(platform::sound::SoundService& sound, QString programFolder)
    : sound_(sound), programFolder_(std::move(programFolder)) {}

basStream::~basStream() = default;

platform::sound::DirectX8& basStream::dx() {
    if (!dx_) dx_ = std::make_unique<platform::sound::DirectX8>(sound_);
    return *dx_;
}

QString basStream::tempFilePath() const { return QDir(programFolder_).filePath(QStringLiteral("tmp.tmp")); }

void basStream::InitCapture(const QString&) {}
void basStream::StartCapture() {}
void basStream::OpenTempFile() {}
void basStream::CopyBuffer(int16_t) {}
void basStream::SaveWaveFile(const QString&) {}
void basStream::CloseFiles() {}
void basStream::DeleteTempFile() {}
void basStream::ReleaseCapture() {}
QString basStream::GetDSDeviceGuid(int16_t, const QString&) { return {}; }

}  // namespace kestrin
