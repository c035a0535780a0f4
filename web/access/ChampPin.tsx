// A masked six-digit PIN field with a numeric keypad; anything but digits is dropped as typed.
import { forwardRef, type InputHTMLAttributes } from 'react';
import { filtrerPin } from './comptes';

interface Props extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'> {
  valeur: string;
  onChange: (pin: string) => void;
}

export const ChampPin = forwardRef<HTMLInputElement, Props>(function ChampPin({ valeur, onChange, ...autres }, ref) {
  return (
    <input
      {...autres}
      ref={ref}
      type="password"
      inputMode="numeric"
      pattern="[0-9]*"
      autoComplete="off"
      value={valeur}
      onChange={(e) => onChange(filtrerPin(e.target.value))}
    />
  );
});
