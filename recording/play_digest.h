// The digest of the state that play produced in a frame: the player, the camera, every watched key
// and mouse button, the controllers and the mouse axes, one 64-bit hash per part. A replay
// compares it with the recorded one after every frame. The overlay's figures are measurements,
// not play, and are left out. Portable.
#pragma once

#include "recording/recording_file.h"

// The digest of the program-wide play records as they are now.
PlayDigest DigestPlayState();

// The part's name in a report: "player", "camera", ...
const char* DigestPartName(DigestPart part);

// The first part in which two digests differ; false when they are the same.
bool FirstDifferentPart(const PlayDigest& expected, const PlayDigest& actual, DigestPart& part);
