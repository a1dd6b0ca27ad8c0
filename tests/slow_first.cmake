# Read by CTest after the unit tests are listed. The tests that play whole
# games take far longer than the rest, so they start first, longest first
# (the costs are rough seconds under the sanitizers): with -j the short ones
# then fill the other cores around them, rather than one long test running
# alone at the end. A name that no longer matches is ignored, and from the
# second run on CTest orders by the times it measured.
set_tests_properties(WholeGame.AutopilotClearsThreeStagesAndLoops PROPERTIES COST 35)
set_tests_properties(SoundBoard.AWholeGameNeverPeaksAboveMinusOneDbfs PROPERTIES COST 35)
set_tests_properties(Headless.SameTraceWithoutPixelWork PROPERTIES COST 20)
