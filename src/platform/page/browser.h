#pragma once
// What the game needs of the web page it runs in, and nothing more: the page
// owns the loop, keeps the player's files in the browser's storage and can
// hand the game a replay to watch. Outside a page (the desktop, node) the
// loop is the program's own and the rest does nothing.
#include <functional>
#include <string>

#include "platform/pictures/bitmap.h"

namespace plat {

// Whether the program runs in a web page, which then owns the loop.
bool InWebPage();

// Calls `step` once per animation frame of the page until it returns false,
// then `finished` once. Returns at once: the page calls back, so whatever
// the calls use must live on the heap. Only in a web page.
void RunEachAnimationFrame(std::function<bool()> step, std::function<void()> finished);

// The player's files were written: the page copies them into the browser's
// storage (IndexedDB), where a reload finds them.
void KeepFilesInStorage();

// Whether the files the page fetches beside the program (the sounds) have
// all been handed over (see plat::AddAsset); always true outside a page.
bool PageFilesArrived();

// A replay the player opened on the page since the last call, as a path in
// the program's file system; empty when none.
std::string TakeReplayToWatch();

// Hands the file at `path` to the player: the page saves it as a download
// (a screenshot) and removes it from the program's files. Nothing outside
// a page.
void OfferToPlayer(const std::string& path);

// Tells the page that something it shows the player happened: "shown" (the
// first picture is on the canvas), "ended" (the game's loop is over); or
// asks it to switch its fullscreen: "fullscreen" (on), "window" (off),
// "toggle-fullscreen" (the fullscreen key).
void TellPage(const char* event);

// Puts `picture` on the page's canvas, pixel for pixel, straight from the
// picture's rows rather than through SDL's window surface (which would
// clear, blend and copy it twice more on its way). False outside a page.
bool PresentOnPage(const TBitmap& picture);

// Tells the page how the picture is scaled to fill it: `crisp` pixels
// (sharp or pixel) or smooth.
void ShowScaleOnPage(bool crisp);

}  // namespace plat
