#pragma once
// One JSON line per frame of what the face is doing: the store's emotion weights, focus goals
// and colours, the animator's clip weights, and the local rotations of the eyes and lids.
//
//   {"frame":12,"time":0.4,"emotions":{"46":1,...},"focusLeft":[0,0,0],"focusRight":[0,0,0],
//    "colours":{"iris":[250,150,5,255],"eyelid":[...],"eyeball":[...],"pupil":[...]},
//    "clips":{"default":1,...},"rotations":{"r_eye":[x,y,z,w],...}}

#include <cstdio>
#include <string>

#include "face/FaceScreenBuilder.h"

namespace app {

class Trace {
public:
    Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    ~Trace();

    bool Open(const std::string& path, std::string& error);  // create or truncate
    bool isOpen() const { return file_ != nullptr; }
    void Write(const Orbenix::Face::FaceScreen& face);       // the frame that just ended
    bool Close(std::string& error);                          // false when something was not written

    static std::string Line(const Orbenix::Face::FaceScreen& face);  // without the newline

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string line_;
    bool failed_ = false;
    int failedErrno_ = 0;  // the first write's failure, for the message
};

}  // namespace app
