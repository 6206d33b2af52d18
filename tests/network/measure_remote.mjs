// Figures of the phone remote in one live program on loopback (not a test:
// it prints what it measured):
//
//   discovery to connected  from the phone remote's page opening (its
//                           sender starts looking) to the sender connected,
//                           the presenter's accept answered by this script
//                           as soon as the question shows;
//   command latency         from the remote's button (a tap sent to the
//                           phone remote) to the prompter's change seen in
//                           the reading page's state, over 1,000 commands.
//                           This includes both pages' WebSocket hops and
//                           the reading page's publishing, so it is an
//                           upper bound of button-to-action.
//
//   node --experimental-websocket tests/network/measure_remote.mjs [CUEWRIGHT] [COMMANDS]

import { spawn } from 'node:child_process';
import { mkdtempSync, openSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { AutomationClient, percentiles, printedAddress, until } from './automation_client.mjs';
import { driveRuns, openScript, startShown } from './remote_steps.mjs';

const program = process.argv[2] || 'build/web/cuewright';
const count = Number(process.argv[3] || 1000);
const folder = mkdtempSync(path.join(tmpdir(), 'cuewright-measure-'));
const output = path.join(folder, 'out.txt');
const child = spawn(program, ['--port', '0', '--automation', '--data-dir', folder], { stdio: ['ignore', openSync(output, 'w'), openSync(output, 'a')] });

try {
  const url = await printedAddress(output, readFile);
  const reading = await new AutomationClient(url).open();
  await openScript(reading);

  const opened = performance.now();
  const phone = await new AutomationClient(url, '/remote/ws').open();
  const question = await reading.stateWhere((s) => s.peerInvitations.length > 0, 'the invitation');
  await reading.command({ cmd: 'peer_answer', from: question.peerInvitations[0].from, accept: true });
  await until(async () => (await phone.command({ cmd: 'remote' })).connectedPeers.length === 1, 'the remote to connect');
  const connected = performance.now();
  await reading.stateWhere((s) => s.top === 'AlertController', 'the Connected alert');
  await reading.command({ cmd: 'answer', choose: 'OK' });
  await reading.stateWhere((s) => s.top === 'scriptViewController', 'the prompter back on top');

  const latencies = await driveRuns(phone, reading, count);
  const figures = percentiles(latencies);
  console.log(`figure: discovery to connected ${(connected - opened).toFixed(1)} ms (accept answered at once)`);
  console.log(`figure: command latency over ${count} commands: p50 ${figures.p50.toFixed(2)} ms, p99 ${figures.p99.toFixed(2)} ms, max ${figures.max.toFixed(2)} ms`);
  console.log(`(start shown after the last command: ${startShown(reading.state)})`);
  reading.close();
  phone.close();
} finally {
  child.kill('SIGTERM');
  await new Promise((resolve) => child.once('exit', resolve));
  rmSync(folder, { recursive: true, force: true });
}
