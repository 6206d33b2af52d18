// Takes recorded by the live program are real movies: GStreamer's test
// cameras (--camera test) film, and ffprobe reads back what was written to
// the saved-video folder: the length of the run, 640×480 at 20 frames a
// second, H.264 with AAC sound; a run past the cap ends at 60 seconds.

import assert from 'node:assert/strict';
import { hasFfmpeg, probe, recordRun as run, takes } from '../movies.js';
import { seedLibrary } from '../library.js';

const seed = ({ program, dataDir }) => {
  if (!hasFfmpeg()) return { skip: 'needs ffprobe (ffmpeg)' };
  seedLibrary(program, dataDir, [{ title: 'Take one', text: 'Lights, camera.' }]);
  return {};
};

// One movie as the issue asks it to be: its length, 640×480 at 20 fps,
// H.264 with AAC.
function checkMovie(file, seconds, lasted) {
  const movie = probe(file);
  assert.ok(movie.video && movie.audio, `${file}: a picture and a sound track`);
  assert.equal(movie.video.codec_name, 'h264');
  assert.equal(movie.audio.codec_name, 'aac');
  assert.equal(movie.video.width, 640);
  assert.equal(movie.video.height, 480);
  assert.equal(movie.video.avg_frame_rate, '20/1');
  assert.ok(Math.abs(movie.duration - seconds) <= 0.3 + Math.abs(lasted - seconds), `${movie.duration} s`);
}

export const scenarios = [
  {
    name: 'a run of five seconds gives a real movie of that length, 640x480 at 20 fps',
    args: ['--camera', 'test'],
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openRecordingPrompter(page);
      const lasted = await run(t, page, 5, 1);
      await t.until(async () => takes(t.server.dataDir).length === 1, 'the take in the saved-video folder');
      checkMovie(takes(t.server.dataDir)[0], 5, lasted);
    },
  },
  {
    // The second start comes at once, while the first take may still be
    // being finished: it must not cost the first take.
    name: 'two runs in a row give two movies',
    args: ['--camera', 'test'],
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openRecordingPrompter(page);
      const first = await run(t, page, 5);
      const second = await run(t, page, 5, 2);
      await t.until(async () => takes(t.server.dataDir).length === 2, 'two takes in the saved-video folder');
      for (const file of takes(t.server.dataDir)) checkMovie(file, 5, Math.max(first, second));
    },
  },
  {
    name: 'a run past the cap ends its take at sixty seconds',
    args: ['--camera', 'test'],
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openRecordingPrompter(page);
      await run(t, page, 75, 1);
      await t.until(async () => takes(t.server.dataDir).length === 1, 'the take in the saved-video folder');
      const [file] = takes(t.server.dataDir);
      const movie = probe(file);
      assert.ok(Math.abs(movie.duration - 60) <= 0.3, `${movie.duration} s`);
    },
  },
];
