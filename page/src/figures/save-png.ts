// Saves a drawn figure as a PNG file through the save dialog and the core's
// binary file writer.

import { call, chooseSaveFile } from '../client';
import { figurePngBytes } from './png';

/** Asks where to save and writes the file; its path, or null when the user cancelled. Rejects when drawing or writing fails. */
export async function saveFigureAsPng(svg: SVGSVGElement, proposedName: string): Promise<string | null> {
  const choice = await chooseSaveFile({ defaultPath: proposedName, filters: [{ name: 'PNG image', extensions: ['png'] }] });
  if (choice === null) return null;
  await call('write_binary_file', { ...choice, bytes: await figurePngBytes(svg) });
  return choice.path;
}
