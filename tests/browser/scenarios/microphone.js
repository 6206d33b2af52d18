// Voice scrolling in the live program on a real sound server: a PulseAudio
// server of the scenario's own, whose default microphone is the monitor of
// a null sink, hears speech made with espeak-ng, with a long pause in the
// middle. The program gets no --mic-file: this is the microphone a presenter
// has.

import assert from 'node:assert/strict';
import { tap } from '../harness.js';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { longText, seedLibrary } from '../library.js';

function have(program) {
  return spawnSync('sh', ['-c', `command -v ${program}`]).status === 0;
}

// A sound server in `folder`; answers its address, or none.
function startSoundServer(folder) {
  mkdirSync(folder, { recursive: true });
  const env = { ...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, PULSE_RUNTIME_PATH: folder };
  const socket = path.join(folder, 'native');
  const started = spawnSync('pulseaudio', [
    '--daemonize=yes', '--exit-idle-time=-1', '-n', '--system=no', '--use-pid-file=yes', '-F', '/dev/null',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    '--load=module-null-sink sink_name=voice',
    '--load=module-always-sink',
    `--log-target=file:${path.join(folder, 'server.log')}`,
  ], { env });
  if (started.status !== 0) return null;
  const server = `unix:${socket}`;
  execFileSync('pactl', ['--server', server, 'set-default-source', 'voice.monitor']);
  return { server, env, stop: () => spawnSync('pulseaudio', ['--kill'], { env }) };
}

// Two sentences with four seconds of silence between them.
function speechWithPause(folder) {
  const first = path.join(folder, 'first.wav');
  const second = path.join(folder, 'second.wav');
  const speech = path.join(folder, 'speech.wav');
  execFileSync('espeak-ng', ['-w', first, 'Good evening everyone, and welcome to the show. Tonight we talk about the weather.']);
  execFileSync('espeak-ng', ['-w', second, 'Thank you all for coming, and good night.']);
  execFileSync('sox', [first, speech.replace('.wav', '-a.wav'), 'pad', '0', '4']);
  execFileSync('sox', [speech.replace('.wav', '-a.wav'), second, speech]);
  const firstSeconds = Number(execFileSync('soxi', ['-D', first]).toString());
  return { file: speech, firstSeconds };
}

function offsetOf(page) {
  return page.evaluate(() => {
    const stack = window.cuewright.state.root.stack;
    const find = (v) => (v.name === 'ScriptTextView' ? v : (v.subviews || []).map(find).find(Boolean));
    return find(stack[stack.length - 1].view).contentOffset[1];
  });
}

let sound = null;
let speech = null;

export const scenarios = [
  {
    name: 'voice scrolling hears the real microphone: the text moves during speech and halts in the pause',
    seed: ({ program, dataDir }) => {
      for (const tool of ['pulseaudio', 'pactl', 'paplay', 'espeak-ng', 'sox']) {
        if (!have(tool)) return { skip: `needs ${tool}` };
      }
      sound = startSoundServer(path.join(dataDir, 'pulse'));
      if (!sound) return { skip: 'pulseaudio would not start here' };
      speech = speechWithPause(dataDir);
      seedLibrary(program, dataDir, [{ title: 'Evening talk', text: longText(120) }]);
      return { env: { PULSE_SERVER: sound.server }, cleanup: () => sound.stop() };
    },
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.promptWithSetting(page, 'magicSwitch', 1);
      await tap(page, t.onTop('[data-name="startButton"]'));
      const playing = spawn('paplay', ['--server', sound.server, '--device', 'voice', speech.file]);
      try {
        const started = Date.now();
        const at = (seconds) => new Promise((resolve) => setTimeout(resolve, Math.max(0, started + seconds * 1000 - Date.now())));
        await t.until(async () => (await offsetOf(page)) > 10, 'the first sentence to move the text');
        // Well inside the four silent seconds after the first sentence.
        await at(speech.firstSeconds + 1);
        const halted = await offsetOf(page);
        await at(speech.firstSeconds + 3);
        assert.equal(await offsetOf(page), halted, 'the text holds still in the pause');
        const lines = (await t.command(page, { cmd: 'log' })).lines;
        assert.ok(lines.includes('Voice not detected, stopping scroll'), lines.slice(-5).join('\n'));
        await t.until(async () => (await offsetOf(page)) > halted + 5, 'the second sentence to move the text again');
      } finally {
        playing.kill();
      }
      assert.deepEqual((await t.state(page)).notices, {});
      await tap(page, t.onTop('[data-name="stopButton"]'));
    },
  },
];
