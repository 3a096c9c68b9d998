#include "engine/DongleProtocol.h"

#include <gtest/gtest.h>

namespace {

using engine::dongle::SameUUID;

TEST(DongleProtocol, UuidsMatchWhateverTheCaseAndTheShortFormStandsForTheFullOne) {
    EXPECT_TRUE(SameUUID("fa01", engine::dongle::kReadCharacteristicUUID));
    EXPECT_TRUE(SameUUID("0000FA02-0000-1000-8000-00805F9B34FB", "fa02"));
    EXPECT_TRUE(SameUUID(engine::dongle::kServiceUUID, engine::dongle::kServiceUUID));
    EXPECT_FALSE(SameUUID("fa01", "fa02"));
    EXPECT_FALSE(SameUUID("fa011", "0000fa011-0000-1000-8000-00805f9b34fb"));  // only four characters are short
    EXPECT_FALSE(SameUUID("0000fa01-0000-1000-8000-00805f9b34f", engine::dongle::kReadCharacteristicUUID));
    EXPECT_FALSE(SameUUID("", "fa01"));
    EXPECT_TRUE(SameUUID("", ""));
}

}  // namespace
