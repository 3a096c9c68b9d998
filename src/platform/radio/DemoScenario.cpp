#include "platform/radio/DemoScenario.h"

namespace platform::radio {

std::string_view DemoScenarioText() {
    // Keys are the face's state addresses: 46-53 poses, 108-113 emotion animations, 56/57 and
    // 114/115 the left and right focus goals (100 is straight ahead), 74-89 the iris, eyelid,
    // eyeball and pupil colours, 90 a sound id, 91 vibrate, 107/116 manual blinks.
    // A SYNC packet that only writes leaves the default pose at weight 0, and what the other
    // weights leave of a full weight goes to the default pose: zeroing the last pose brings it back.
    return R"(# The built-in demo dongle.
name Zelto-Demo
from 1 1

at 0.5 ping
expect 05 01 01 05 01 41
at 1 sync read 0 1 2 3 4                  # serial number and module type
expect 08 05 01 00 46 41 43 45 05

# Poses, two seconds each.
at 2 sync write 47=255                    # angry
at 4 sync write 47=0 48=255               # happy
at 6 sync write 48=0 49=255               # sad
at 8 sync write 49=0 50=255               # tired
at 10 sync write 50=0 51=255 90=3         # surprise, "boing"
at 12 sync write 51=0 52=255              # fear
at 14 sync write 52=0 53=255              # disgust
at 16 sync write 53=0                     # back to the default face

# Looking around.
at 17 sync write 56=20 57=100 114=20 115=100
at 18.5 sync write 56=180 57=100 114=180 115=100
at 20 sync write 56=100 57=180 114=100 115=180
at 21.5 sync write 56=100 57=20 114=100 115=20
at 23 sync write 56=135 57=100 114=65 115=100     # cross-eyed
at 24.5 sync write 56=100 57=100 114=100 115=100
at 25 sync read 56 57 114 115             # straight ahead reads back as the middle codes
expect 07 05 01 00 80 79 80 79

# Manual blinks: the left eye, the right eye, then both slowly.
at 25.5 sync write 107=1
at 26.5 sync write 116=1
at 27.5 sync write 107=200 116=200

# Colours: iris, eyelid, eyeball, pupil.
at 29 sync write 74=40 75=200 76=255 77=255 90=12         # "pling"
at 31 sync write 78=150 79=40 80=170 81=255
at 33 sync write 82=255 83=240 84=205 85=255
at 35 sync write 86=40 87=0 88=70 89=255
at 37 sync read 74 75 76 77
expect 07 05 01 00 28 C8 FF FF

# Emotion animations, each played once.
at 38 sync write 108=255 90=9             # laugh, "laught"
at 41 sync write 108=0 109=255            # talk
at 44 sync write 109=0 110=255            # happy surprise
at 47 sync write 110=0 111=255            # shock and cry
at 50 sync write 111=0 112=255 90=2       # rage, "angry"
at 53 sync write 112=0 113=255            # sleep
at 57 sync write 113=0 90=11 91=1         # awake: "onsound" and a vibration

at 58 sync read 41 42 58 92               # battery, its status, orientation, touches
expect 07 05 01 00 .. .. .. ..
at 59 sync write 90=10                    # "offsound"
at 59.5 reset                             # every colour back to its start
expect nothing
at 61 repeat
)";
}

}  // namespace platform::radio
