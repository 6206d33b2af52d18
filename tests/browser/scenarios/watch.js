// The watch remote from outside the program: the HTTP endpoint a Stream
// Deck key calls, the command-line remote, and the watch page pressed by a
// thumb. Each moves a prompter open in another page the way the watch's
// commands do.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { longText, seedLibrary } from '../library.js';

const seed = ({ program, dataDir }) => seedLibrary(program, dataDir, [{ title: 'Evening talk', text: longText(200) }]);

function remoteProgram(program) {
  const found = path.join(path.dirname(path.dirname(program)), 'tools', 'cuewright-watch');
  if (!existsSync(found)) throw new Error(`no tools/cuewright-watch beside ${program}`);
  return found;
}

// Runs the command-line remote; resolves with its exit status and output.
function runRemote(program, args) {
  return new Promise((resolve) => {
    execFile(remoteProgram(program), args, (error, stdout, stderr) => {
      resolve({ status: error ? error.code : 0, stdout, stderr });
    });
  });
}

async function postWatch(t, body, { reply = true, token = new URL(t.url).searchParams.get('token') } = {}) {
  const address = new URL('/api/watch', t.url);
  if (!reply) address.searchParams.set('reply', 'false');
  const response = await fetch(address, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: response.headers.get('content-type') === 'application/json' ? JSON.parse(text) : text };
}

const prompter = (t, page) => t.command(page, { cmd: 'prompter' });
// The log command hands out the lines that are new since it was last
// asked; this keeps them all, per page.
const logs = new WeakMap();
async function logLines(t, page) {
  const lines = logs.get(page) || [];
  lines.push(...(await t.command(page, { cmd: 'log' })).lines);
  logs.set(page, lines);
  return lines;
}

async function untilPrompter(t, page, check, what) {
  await t.until(async () => check(await prompter(t, page)), what);
}

// The five commands, each checked on the prompter in `page`.
async function obeyEveryCommand(t, page, send) {
  await send('START');
  await untilPrompter(t, page, (p) => p.startButtonHidden && p.ScriptTextView.contentOffset[1] > 5, 'START to run the text');
  await send('STOP');
  await untilPrompter(t, page, (p) => !p.startButtonHidden && p.stopButtonHidden, 'STOP to stop the run');
  const stopped = (await prompter(t, page)).ScriptTextView.contentOffset[1];
  assert.ok(stopped > 5);

  // At the maximum, INCREASE applies the maximum again: the speed a remote
  // set meanwhile gives way to it.
  await t.command(page, { cmd: 'set_value', name: 'SpeedSlider', value: 100 });
  await t.command(page, { cmd: 'remote_speed', value: 37 });
  assert.equal((await prompter(t, page)).SpeedField, '37');
  await send('INCREASE');
  await untilPrompter(t, page, (p) => p.SpeedField === '100' && p.SpeedSlider.value === 100, 'INCREASE to re-apply the maximum');
  await send('DECREASE');
  await untilPrompter(t, page, (p) => p.SpeedField === '95' && p.SpeedSlider.value === 95, 'DECREASE to slow down by 5');

  // BACK TO START while stopped returns to the top.
  await send('BACK TO START');
  await untilPrompter(t, page, (p) => p.ScriptTextView.contentOffset[1] === 0 && !p.startButtonHidden, 'BACK TO START to return to the top');
  const lines = await logLines(t, page);
  for (const command of ['START', 'STOP', 'BACK TO START']) {
    assert.ok(lines.includes(`iPhone app: Received '${command}' command from Watch app.`), command);
  }
}

async function openWatchPage(t, viewport) {
  const watch = await t.browser.context.newPage();
  await watch.setViewportSize(viewport);
  const address = new URL(t.url);
  address.pathname = '/watch.html';
  await watch.goto(address.toString());
  await t.waitFor(watch, () => window.cuewrightWatch?.connected === true);
  return watch;
}

// A thumb on the button: the pointer goes where the button is drawn, and
// what is drawn there must be that button.
async function press(watch, command) {
  const box = await watch.locator(`button[data-command="${command}"]`).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const hit = await watch.evaluate(([px, py]) => document.elementFromPoint(px, py)?.closest('button')?.dataset.command, [x, y]);
  assert.equal(hit, command, `the ${command} button is not what is drawn at its place`);
  await watch.mouse.click(x, y);
}

export const scenarios = [
  {
    name: 'POST /api/watch drives a prompter open in another page',
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openPrompter(page);
      await obeyEveryCommand(t, page, async (command) => {
        const answer = await postWatch(t, { command });
        assert.deepEqual(answer, { status: 200, body: { ok: true, delivered: true } });
      });
    },
  },
  {
    name: 'the command-line remote drives a prompter and names what went wrong',
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      await t.openPrompter(page);
      await obeyEveryCommand(t, page, async (command) => {
        const result = await runRemote(t.server.child.spawnfile, [command, '--url', t.url]);
        assert.equal(result.status, 0, result.stderr);
      });
      const wrongToken = new URL(t.url);
      wrongToken.searchParams.set('token', '0'.repeat(32));
      const mistakes = [
        [['start', '--url', t.url], /unknown command "start"/],
        [['START', '--url', wrongToken.toString()], /token was refused/],
        [['START', '--url', 'http://127.0.0.1:1/'], /no Cuewright program answers/],
      ];
      for (const [args, reason] of mistakes) {
        const result = await runRemote(t.server.child.spawnfile, args);
        assert.equal(result.status, 1, args.join(' '));
        assert.match(result.stderr, reason);
      }
    },
  },
  {
    name: 'the watch page, pressed by a thumb, drives a prompter and keeps the session active while open',
    seed,
    async run(t) {
      const watch = await openWatchPage(t, { width: 208, height: 248 });
      // Five buttons, all on a watch-sized screen.
      for (const command of ['START', 'STOP', 'BACK TO START', 'INCREASE', 'DECREASE']) {
        const box = await watch.locator(`button[data-command="${command}"]`).boundingBox();
        assert.ok(box.y >= 0 && box.y + box.height <= 248 && box.x >= 0 && box.x + box.width <= 208, `${command} is off the screen`);
        assert.ok(box.height >= 30 && box.width >= 90, `${command} is too small to press`);
      }
      assert.equal(await watch.getAttribute('#link', 'data-state'), 'connected');

      const page = await t.open({ width: 390, height: 844 });
      await t.openPrompter(page);
      let lines = await logLines(t, page);
      assert.ok(lines.includes('WatchConnectivity session is active.'), lines.slice(-10).join('\n'));
      await obeyEveryCommand(t, page, (command) => press(watch, command));
      await t.waitFor(watch, () => window.cuewrightWatch.events.some((e) => e.event === 'reply timed out'));

      await watch.close();
      await t.until(async () => (await logLines(t, page)).includes('session did  deactivate'), 'the session to deactivate');
      lines = await logLines(t, page);
      const tail = lines.slice(lines.lastIndexOf('session did become inactive'));
      assert.deepEqual(tail.slice(0, 2), ['session did become inactive', 'session did  deactivate'], lines.slice(-12).join('\n'));
    },
  },
  {
    name: 'watch messages before a prompter loads, or without the reply flag, change nothing',
    seed,
    async run(t) {
      const page = await t.open({ width: 390, height: 844 });
      const early = await postWatch(t, { command: 'START' });
      assert.equal(early.body.delivered, true);
      assert.ok(!(await logLines(t, page)).includes('Message received from watch!'));

      await t.openPrompter(page);
      const before = await prompter(t, page);
      assert.equal((await postWatch(t, { command: 'START' }, { reply: false })).status, 200);
      const quiet = await runRemote(t.server.child.spawnfile, ['START', '--no-reply', '--url', t.url]);
      assert.equal(quiet.status, 0, quiet.stderr);
      // Messages arrive in order: once this one is obeyed, the ones before
      // it were handled too.
      await postWatch(t, { command: 'DECREASE' });
      await untilPrompter(t, page, (p) => p.SpeedField !== before.SpeedField, 'DECREASE to take effect');
      const after = await prompter(t, page);
      assert.equal(after.startButtonHidden, false);
      assert.equal(after.ScriptTextView.contentOffset[1], 0);
      const lines = await logLines(t, page);
      assert.ok(!lines.includes("iPhone app: Received 'START' command from Watch app."), lines.slice(-10).join('\n'));

      // What is not a watch message is refused, and an unknown command is
      // delivered and ignored.
      assert.equal((await postWatch(t, '{"command": 5}')).status, 400);
      assert.equal((await postWatch(t, { command: 'START' }, { token: 'wrong' })).status, 403);
      assert.equal((await postWatch(t, { command: 'FASTER' })).body.delivered, true);
      assert.equal((await prompter(t, page)).startButtonHidden, false);
    },
  },
];
