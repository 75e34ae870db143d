#pragma once

#include <pulse/pulseaudio.h>

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// One connection to the desktop's sound server (PulseAudio, or PipeWire's pipewire-pulse) through
// libpulse's asynchronous API, run by a pa_threaded_mainloop.
//
// Threads: the main loop runs its own thread, and every libpulse callback runs there with the
// loop's lock held. Any other thread touches a context or a stream only between lock() and
// unlock() (the Lock guard), and waits for the main loop with wait(), which lets the lock go while
// it sleeps. Callbacks never block and never call machine code.
namespace platform::sound {

class PulseContext {
  public:
    // A sink or source as the server lists it.
    struct Device {
        QString name;  // the server's own name, e.g. "alsa_output.pci-0000_00_1f.3.analog-stereo"
        QString description;  // what a person reads, e.g. "Built-in Audio Analog Stereo"
    };

    // Connects to the server that libpulse finds (PULSE_SERVER, the user's runtime folder, ...),
    // never starting one. Returns null when no server answers within `timeout`; `why` then says
    // why.
    static std::shared_ptr<PulseContext> connect(std::chrono::milliseconds timeout, QString* why);
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    class Lock {
      public:
        explicit Lock(PulseContext& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        pa_threaded_mainloop* loop_;
    };

    // With the lock held, off the main loop's thread: sleeps until `done` holds, the connection
    // breaks or `timeout` passes. Returns whether `done` held.
    bool wait(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Wakes every wait(); for callbacks.
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }

    // Lock held.
    bool ready() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }
    pa_context* context() const { return context_; }
    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(loop_); }
    QString lastError() const;

    // The server's sinks and sources, and the names of its defaults. Take the lock themselves;
    // empty when the server does not answer.
    std::vector<Device> sinks();
    std::vector<Device> sources();
    struct Defaults {
        QString sink;
        QString source;
    };
    Defaults defaults();

    // A playback stream whose sound has been handed over whole and whose Stream object is gone:
    // the context keeps `keep` until release(key) is called from the main loop (its end has been
    // heard) and then drops it. Lock held.
    void adopt(std::shared_ptr<void> keep, void* key);
    void release(void* key);

  private:
    PulseContext();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::vector<std::pair<void*, std::shared_ptr<void>>> adopted_;
};

}  // namespace platform::sound
