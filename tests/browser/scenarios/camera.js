// The camera in the live program, with GStreamer's test cameras (--camera
// test): the toggle films the other camera in the next take, a nearly full
// disk ends a take early and keeps it, and a camera the presenter refused
// leaves takes with sound only. (Each prompter here set its camera up before
// recording was allowed in its settings, and films all the same.)

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { tap } from '../harness.js';
import { seedLibrary } from '../library.js';
import { hasFfmpeg, meanBrightness, probe, recordRun, takes, waitForTakes } from '../movies.js';

const script = { title: 'Take one', text: 'Lights, camera.' };

function seed({ program, dataDir }, scripts = [script]) {
  if (!hasFfmpeg()) return { skip: 'needs ffprobe and ffmpeg' };
  seedLibrary(program, dataDir, scripts);
  return {};
}

// The take's folder (the data folder's tmp) on a tmpfs of 1152 KiB: with
// the 1 MiB free-space limit, some seconds of take fit (the test picture
// takes about 16 KB a second). The mount is made in a mount namespace of
// the program's own, so it goes with the program.
function smallDisk(where) {
  if (process.getuid?.() !== 0) return { skip: 'needs root for a private tmpfs' };
  const probeMount = spawnSync('unshare', ['--mount', '--propagation', 'private', 'sh', '-c', 'mount -t tmpfs -o size=64k none /mnt']);
  if (probeMount.status !== 0) return { skip: `no private tmpfs here: ${probeMount.stderr}` };
  const prepared = seed(where);
  if (prepared.skip) return prepared;
  mkdirSync(path.join(where.dataDir, 'tmp'), { recursive: true });
  return {
    wrapper: ['unshare', '--mount', '--propagation', 'private', 'sh', '-c',
      'mount -t tmpfs -o size=1152k cuewright-takes "$0/tmp" || exit 77; exec "$@"', where.dataDir],
  };
}

export const scenarios = [
  {
    name: 'the camera toggle films the other camera in the next take',
    args: ['--camera', 'test'],
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openRecordingPrompter(page);
      await recordRun(t, page, 2, 1);
      const [front] = takes(t.server.dataDir);
      await tap(page, t.onTop('[data-name="cameraToggleButton"]'));
      await recordRun(t, page, 2, 2);
      const back = takes(t.server.dataDir).find((file) => file !== front);
      // The front test camera films a ball on black, the back one colour bars.
      const dark = meanBrightness(front, 1);
      const bright = meanBrightness(back, 1);
      assert.ok(dark < 60, `the first take is the front camera's (grey level ${dark})`);
      assert.ok(bright > 100, `the second take is the back camera's (grey level ${bright})`);
      assert.equal(probe(back).video.avg_frame_rate, '20/1');
    },
  },
  {
    name: 'a nearly full disk ends the take early and keeps it while the prompter goes on',
    args: ['--camera', 'test'],
    seed: smallDisk,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openRecordingPrompter(page);
      await tap(page, t.onTop('[data-name="startButton"]'));
      const started = Date.now();
      // The take ends by itself and is kept while the run goes on.
      await waitForTakes(t, page, 1);
      const kept = (Date.now() - started) / 1000;
      assert.ok(await page.isVisible(t.onTop('[data-name="stopButton"]')), 'still prompting');
      await tap(page, t.onTop('[data-name="stopButton"]'));
      const [file] = takes(t.server.dataDir);
      const movie = probe(file);
      console.log(`  (kept after ${kept} s of prompting, ${movie.duration} s long)`);
      assert.ok(movie.video && movie.audio, 'a finished movie with picture and sound');
      assert.ok(movie.duration > 1 && movie.duration < kept + 0.5, `a take of ${movie.duration} s, kept after ${kept} s`);
      // The stop after the early end makes no second take.
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal((await t.command(page, { cmd: 'takes' })).takes.length, 1);
    },
  },
  {
    name: 'a refused camera gives takes with sound only',
    args: ['--camera', 'test'],
    seed(where) {
      // The script records, and the presenter has since refused the camera
      // (the answers the page's questions leave in the data folder).
      const prepared = seed(where, [{ ...script, recording: true }]);
      writeFileSync(path.join(where.dataDir, 'permissions'), 'camera=denied\nmicrophone=granted\nphotoLibrary=granted\n');
      return prepared;
    },
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openPrompter(page);
      await recordRun(t, page, 2, 1);
      const [file] = takes(t.server.dataDir);
      const movie = probe(file);
      assert.equal(movie.video, undefined, 'no picture');
      assert.equal(movie.audio?.codec_name, 'aac');
      assert.ok(movie.duration > 1, `${movie.duration} s of sound`);
      const log = readFileSync(path.join(t.server.dataDir, 'cuewright.log'), 'utf8');
      assert.match(log, /Couldn't create video input/);
    },
  },
];
